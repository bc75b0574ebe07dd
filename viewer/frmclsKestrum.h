// frmclsKestrum: the viewer's one window. At Load it fills two stores with
// the documentation catalogue, labels its 14 tabs from it and shows tab 0;
// a tab click shows that tab's entry and the slider widens the text.
#ifndef KESTRUM_FRMCLSKESTRUM_H_
#define KESTRUM_FRMCLSKESTRUM_H_

#include <QString>
#include <QWidget>

#include "automation_support.h"

namespace kestrum {

class RichTextBox;
class SSTab;
class Slider;

class frmclsKestrum : public QWidget {  // NOLINT(readability-identifier-naming)
  Q_OBJECT

 public:
  static const QString kCaption;
  static const QString kAboutCaption;
  static const QString kObjectTabCaption;
  static const QString kSliderTooltip;

  explicit frmclsKestrum(QWidget* parent = nullptr);
  ~frmclsKestrum() override;

  // The Load event: to be raised once, before the window is shown. Throws
  // CreationError when the store class cannot be created, AutomationError
  // when another call fails.
  void Load();

  // Centres the window on its screen.
  void Centre();

  // The text of tab 13.
  static QString AboutText();

  SSTab* SSTab1 = nullptr;
  RichTextBox* RichTextBox1 = nullptr;
  Slider* Slider1 = nullptr;

  LazyStore StoreCatalogue;
  LazyStore ObjectCatalogue;

 signals:
  // A library call failed while an event was handled.
  void RunTimeError(const QString& message);

 private:
  void SSTab1_Click();
  void Slider1_Scroll();
  void RenderTab();
  void AppendText(const QString& text);
  void AppendPropertyLines(_clsKestrum* store);
  void PlaceControls();
  template <class Handler>
  void Guarded(Handler handler);
};

}  // namespace kestrum

#endif  // KESTRUM_FRMCLSKESTRUM_H_
