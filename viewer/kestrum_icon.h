// The viewer's own icon, drawn at run time: a page under two rows of tabs.
#ifndef KESTRUM_KESTRUM_ICON_H_
#define KESTRUM_KESTRUM_ICON_H_

#include <QIcon>
#include <QImage>

namespace kestrum {

inline constexpr int kIconSize = 64;

QImage KestrumIconImage();  // kIconSize × kIconSize
QIcon KestrumIcon();

}  // namespace kestrum

#endif  // KESTRUM_KESTRUM_ICON_H_
