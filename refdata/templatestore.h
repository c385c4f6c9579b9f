#pragma once

#include <QString>
#include <QStringList>

namespace trov {

class Da;

// The placeholders a template author may insert: "code=name" with the name in the
// itinerary language ("e" or "c"), in number order, the system's own placeholders left
// out. Throws trov::Error when table Params cannot be read.
QStringList PlaceholderChoices(Da& da, const QString& itineraryLanguage);

// Makes template sno the workstation's default (Sysdb.ctmpdef), the one selected at the
// next start; a missing workstation row is created with Sno "1". The data module reads
// Sysdb again. Throws trov::Error when it cannot be stored.
void MakeDefaultTemplate(Da& da, const QString& sno);

} // namespace trov
