/*
 * Builds Error values whose description and user-info entry under localizedDescriptionKey agree,
 * formats them for logs, and gives MUST its abort path.
 */
#include "platform/foundation/Error.h"

#include "platform/foundation/ErrorOr.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

Error::Error(std::string domain, std::int64_t code, std::string description, Dictionary userInfo)
    : m_domain(std::move(domain)), m_code(code), m_description(std::move(description)),
      m_userInfo(std::move(userInfo))
{
    // Errors built from user info alone still answer their description.
    if (m_description.empty()) {
        // Only a string can stand in: an empty description with user info "given" ends as "given".
        if (const Value* given = m_userInfo.get(localizedDescriptionKey); given && given->isString())
            m_description = *given->asString();
    }
    // Done after the fallback, so user info holds the final description, even an empty one.
    m_userInfo.set(localizedDescriptionKey, m_description);
}

std::string Error::debugDescription() const
{
    return m_domain + " " + std::to_string(m_code) + ": " + m_description;
}

void reportMustFailed(const char* expression, const char* file, int line, const Error& error)
{
    std::fprintf(stderr, "%s:%d: MUST(%s) failed: %s\n", file, line, expression,
                 error.debugDescription().c_str());
    std::abort();
}

} // namespace platform
