// Whether a widget's picture shows anything yet. A web page painted on the CPU gives its widget a cairo
// drawing from the moment it is shown, with nothing recorded in it until its web process has painted
// there; one composited on the GPU gives nothing until its first buffer. Main thread only.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace platform {

// Snapshots `child` as `parent` would draw it now; false while it waits for its layout or first picture.
bool widgetDrawsSomething(GtkWidget* parent, GtkWidget* child);

// A page's widget draws what its web process sent last, and that reaches the window on its own time:
// until the document a load brings has painted there, the widget shows the page it replaces, or the
// engine's blank page. The page marks its widget from the moment a load is asked for until its document
// says it has painted, and that word may come before or after its frame reaches the window (hundreds of
// milliseconds apart on a busy machine). A window waits for both before a snapshot.
void setWidgetAwaitsFirstPaint(GtkWidget*, bool awaits);
// Whether `child`'s picture, as `parent` draws it, is its document's: not awaiting its first paint, and
// unchanged for a moment since it painted (or drawing on for seconds after, as an animated page does).
bool widgetPictureSettled(GtkWidget* parent, GtkWidget* child);

} // namespace platform
