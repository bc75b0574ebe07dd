// Slider: a horizontal slider over whole-number positions that raises
// Scroll while the user moves it.
#ifndef KESTRUM_SLIDER_H_
#define KESTRUM_SLIDER_H_

#include <QSlider>

namespace kestrum {

class Slider : public QSlider {
  Q_OBJECT

 public:
  Slider(int min, int max, const QString& tooltip, QWidget* parent = nullptr);

  int Value() const { return value(); }

 signals:
  void Scroll();
};

}  // namespace kestrum

#endif  // KESTRUM_SLIDER_H_
