// Private to the window kit: the evidence line of a finding row.
#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace tarnkit::ui::detail {

// Evidence is cut after this many code points, with no mark.
inline constexpr int EVIDENCE_LIMIT = 400;

// The text that a finding row shows for `evidence`: empty for an absent,
// empty, zero or false value; a list shows its items joined by ", ".
QString evidence_text(const QVariant& evidence);

// How many line numbers a finding row names before "and N more".
inline constexpr int LINES_NAMED = 40;
// The target of the "and N more" link.
inline constexpr const char* MORE_LINES = "more";
// The evidence line of a finding about `lines`, as rich text that reads as
// "Lines 7, 52 and 126" (`noun` "Line"), and past LINES_NAMED numbers "… and
// 5 more": each number a link whose target is its index in `lines`, and "N
// more" a link to MORE_LINES. Empty for no lines.
QString line_links(const QString& noun, const std::vector<int>& lines);

}  // namespace tarnkit::ui::detail
