// Whether a widget's picture shows anything yet. A web page painted on the CPU gives its widget a cairo
// drawing from the moment it is shown, with nothing recorded in it until its web process has painted
// there; one composited on the GPU gives nothing until its first buffer. Main thread only.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace platform {

// Snapshots `child` as `parent` would draw it now; false while it waits for its layout or first picture.
bool widgetDrawsSomething(GtkWidget* parent, GtkWidget* child);

} // namespace platform
