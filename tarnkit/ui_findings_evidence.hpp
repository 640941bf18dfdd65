// Private to the window kit: the evidence line and the name of a finding row.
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

// The accessible name of a finding row, all that it shows as sentences:
// "Warning: Overlapping entries. Lines 3 and 7 share 10.0.0.128/25. Lines 3
// and 7. Fix: Remove one." (`evidence` as the row shows it, links as text).
QString finding_name(const QString& severity, const QString& title, const QString& detail,
                     const QString& evidence, const QString& fix);

}  // namespace tarnkit::ui::detail
