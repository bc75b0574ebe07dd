// The text pane's font: one CJK face whose Latin letters are exactly half as
// wide as its Chinese ones and whose lines are all of one height, so that
// the entries' space-padded columns line up whatever the desktop's font.
#ifndef KESTRUM_PANE_FONT_H_
#define KESTRUM_PANE_FONT_H_

#include <QFont>
#include <QPaintDevice>
#include <QStringList>

namespace kestrum {

// The faces tried in order; the first is a dependency of the viewer.
const QStringList& PaneFontFamilies();

// `base`'s size on `device`, rounded to an even pixel size so that a Latin
// letter, half a Chinese character, is still a whole number of pixels.
QFont PaneFont(const QFont& base, const QPaintDevice& device);

}  // namespace kestrum

#endif  // KESTRUM_PANE_FONT_H_
