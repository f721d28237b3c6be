// One item of the multi-select list: the caller's identifier, a title and its tick. The caller's
// models are the one store of the selection; the list changes their ticks in place, so they are
// shared (std::shared_ptr) between the caller and the list. Main thread only.
#pragma once

#include <string>

namespace toolkit {

class SPMultiSelectModel {
public:
    long multiSelectId() const { return m_multiSelectId; }
    void setMultiSelectId(long identifier) { m_multiSelectId = identifier; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }

private:
    long m_multiSelectId{0};
    std::string m_title;
    bool m_isSelected{false};
};

} // namespace toolkit
