/*
 * Turns a bar-separated filter string into a list of Qt name filters, one per description and
 * pattern pair.
 */
#include "host/window/file_filter.h"

#include <QRegularExpression>

namespace qz::bench {

QStringList NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  // Only whole pairs are read: "Wave (*.wav)|*.wav||" splits into four parts, gives "Wave
  // (*.wav)", then stops at the empty third part.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    if (description.isEmpty()) break;  // the closing "||"
    description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)$")));
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString p = pattern.trimmed();
      patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
    }
    filters << description + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
  }
  return filters;
}

}  // namespace qz::bench
