// SPDX-License-Identifier: MIT
#pragma once

class QColor;

// The contrast ratio of two colours, from 1 (the same) to 21 (black on
// white), as the web's accessibility rules define it from the colours'
// relative luminance: 3 is the least they ask of a control's outline, 4.5 of
// normal text.
double contrastRatio(const QColor &a, const QColor &b);
