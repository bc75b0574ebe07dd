#include "slider.h"

namespace kestrum {

Slider::Slider(int min, int max, const QString& tooltip, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
  setRange(min, max);
  setValue(min);
  setSingleStep(1);
  setPageStep(10);
  setTickPosition(QSlider::NoTicks);
  setToolTip(tooltip);
  setFocusPolicy(Qt::StrongFocus);
  // Tracking is on, so dragging, the keys and the wheel all report each
  // position as it is reached.
  connect(this, &QSlider::valueChanged, this, [this] { emit Scroll(); });
}

}  // namespace kestrum
