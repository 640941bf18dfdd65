// Private to the window kit: the evidence line of a finding row.
#pragma once

#include <QString>
#include <QVariant>

namespace tarnkit::ui::detail {

// Evidence is cut after this many code points, with no mark.
inline constexpr int EVIDENCE_LIMIT = 400;

// The text that a finding row shows for `evidence`: empty for an absent,
// empty, zero or false value; a list shows its items joined by ", ".
QString evidence_text(const QVariant& evidence);

}  // namespace tarnkit::ui::detail
