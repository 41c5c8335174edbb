/*
 * Turns a '|'-separated list of descriptions and pattern lists into Qt name filters, walking the
 * pieces in pairs and rebuilding each pair as one string.
 */
#include "host/qt/file_filter.h"

namespace zavik {

QStringList NameFilters(const std::string& filter) {
  const QStringList items = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // The trailing '|' of "a|*.x|" leaves a third, empty piece without a partner, so the loop ends
  // after one pair.
  for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
    const QString& description = items[i];
    QStringList patterns;
    for (const QString& pattern : items[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString trimmed = pattern.trimmed();
      if (trimmed.isEmpty()) continue;
      patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    if (description.isEmpty() && patterns.isEmpty()) continue;
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

}  // namespace zavik
