#pragma once

// The public container in which a publisher places the AdChoices marker of a native ad itself. The
// view policy puts the ad's AdChoices content view inside it when the publisher may render AdChoices;
// it shows centred, at its own size, and this view's intrinsic size is the content view's.
//
// The content view stays its ad's: the ad's slot for it places it here and takes it back. Main thread
// only.

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewSlot.h"

namespace ads {

class DVAAdChoicesView : public platform::View {
public:
    using platform::View::View;

    std::string_view className() const override { return "DVAAdChoicesView"; }

    platform::View* adChoicesContentView() const { return m_adChoicesContentView.get(); }
    // Places the view the slot holds inside, centred; null takes the current one out. A view set before
    // that still sits here leaves (dropping it, unless its owner's slot took it back first).
    void setAdChoicesContentView(platform::ViewSlot* contentView);

    platform::Size intrinsicContentSize() const override;

private:
    platform::WeakPtr<platform::View> m_adChoicesContentView;
};

} // namespace ads
