#pragma once

namespace tavrin::lift {

// What a lift needs of the Photos tab's open photo viewer: a lift can start in it, carry its selection,
// fly back into it or close it. Main thread.
class LiftViewer {
public:
    virtual ~LiftViewer() = default;

    virtual bool isOpen() const = 0;
    // Opening, closing or displaced by a drag: no lift starts then.
    virtual bool isMoving() const = 0;
    // Closing: its photo flies into its tile or a return takes it down with the cards.
    virtual bool isDismissing() const = 0;
    // The playback speed of a closing viewer: 1.2 over a still photo, 1 otherwise.
    virtual double closingSpeed() const = 0;
    // Fades the app's chrome around the tab to `opacity` (0 hidden, 1 shown) over `duration` seconds.
    virtual void setChrome(double opacity, double duration) = 0;
    // A return closes the viewer: its pages go while the cards fly home.
    virtual void beginDismissing() = 0;
    // Closes the viewer at once and ends its selection.
    virtual void clear() = 0;
    // After a burn: shows the first selected photo still in the library, or closes without one.
    virtual void reopenOnSelection() = 0;
};

} // namespace tavrin::lift
