// frmclsKestrum: the viewer's one window. At Load it fills two stores with
// the documentation catalogue, labels its 14 tabs from it and shows tab 0;
// a tab click shows that tab's entry and the slider widens the text.
#ifndef KESTRUM_FRMCLSKESTRUM_H_
#define KESTRUM_FRMCLSKESTRUM_H_

#include <QString>
#include <QWidget>

#include "automation_support.h"

namespace kestrum {

class FindBar;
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

  // Centres the window on its screen, frame included. Before the window is
  // shown its frame is not known yet: then it centres it again as soon as
  // the frame is known.
  void Centre();
  bool CentringPending() const { return centre_when_framed_; }

  // Centres and shows the window, as the viewer does after Load.
  void ShowCentred();

  // The text of tab 13.
  static QString AboutText();

  // Ctrl+O: asks for a saved store and opens it in a window of its own.
  void OpenStore();

  SSTab* SSTab1 = nullptr;
  RichTextBox* RichTextBox1 = nullptr;
  Slider* Slider1 = nullptr;
  FindBar* Find = nullptr;  // Ctrl+F, over the pane

  LazyStore StoreCatalogue;
  LazyStore ObjectCatalogue;

 signals:
  // A library call failed while an event was handled.
  void RunTimeError(const QString& message);

 protected:
  bool event(QEvent* event) override;

 private:
  void SSTab1_Click();
  void Slider1_Scroll();
  void RenderTab();
  void AppendText(const QString& text);
  void AppendPropertyLines(_clsKestrum* store);
  void PlaceControls();
  void AddShortcuts();
  template <class Handler>
  void Guarded(Handler handler);

  bool centre_when_framed_ = false;
};

}  // namespace kestrum

#endif  // KESTRUM_FRMCLSKESTRUM_H_
