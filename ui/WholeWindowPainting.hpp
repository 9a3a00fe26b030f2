// The editor paints every pixel of its window on every frame (the panel's
// background first, or the cached layer copied whole), so DGL may skip its
// clear of the window before each frame. A DGL that cannot be told so clears
// as before, and the editor still builds against it.
#pragma once

namespace tavelin {

namespace detail {

template <typename TopLevelWidget>
auto paintsWholeWindow(TopLevelWidget& widget, bool paints, int)
    -> decltype(widget.setPaintsWholeWindow(paints))
{
    widget.setPaintsWholeWindow(paints);
}

template <typename TopLevelWidget> void paintsWholeWindow(TopLevelWidget&, bool, long)
{
}

} // namespace detail

// Tells DGL whether `widget` paints its whole window.
template <typename TopLevelWidget> void setPaintsWholeWindow(TopLevelWidget& widget, bool paints)
{
    detail::paintsWholeWindow(widget, paints, 0);
}

} // namespace tavelin
