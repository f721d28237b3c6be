/*
 * Defines the guide constructor, which stores the given identifier.
 */
#include "platform/ui/LayoutGuide.h"

namespace platform {

LayoutGuide::LayoutGuide(std::string identifier) : m_identifier(std::move(identifier)) {}

} // namespace platform
