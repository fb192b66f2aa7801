#pragma once

#include <QString>

// User text set inside a composed label: isolated, so a name in a right-to-left script
// neither takes the label's direction nor moves the label's own parts around it.
namespace BidiText {

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: it keeps its own
// direction, and the label around it keeps the one of its own words. Empty stays empty.
QString isolate(const QString &text);

} // namespace BidiText
