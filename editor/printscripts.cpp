#include "printscripts.h"

#include "pdfconverter.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace trov {

namespace {

// One function applied with the values for printing or for editing again.
QString PrintModeScript(bool printing) {
    const QString visibility = printing ? QStringLiteral("hidden") : QStringLiteral("visible");
    const QString border =
        printing ? QStringLiteral("1px dotted #FFFFFF") : QStringLiteral("1px dotted #EEEEEE");
    const QString editable = printing ? QStringLiteral("false") : QStringLiteral("true");
    return QStringLiteral("(function () {\n"
                          "  try {\n"
                          "    var rules = document.getElementsByTagName('hr');\n"
                          "    for (var i = 0; i < rules.length; i++)\n"
                          "      if (rules[i].id === 'hr_page') rules[i].style.visibility = '%1';\n"
                          "  } catch (e) {}\n"
                          "  try { document.body.contentEditable = '%3'; } catch (e) {}\n"
                          "  try { document.styleSheets[0].cssRules[0].style.border = '%2'; }\n"
                          "  catch (e) {}\n"
                          "})();")
        .arg(visibility, border, editable);
}

} // namespace

QString PrintPreparationScript() {
    return PrintModeScript(true);
}

QString PrintRestorationScript() {
    return PrintModeScript(false);
}

QString PrintStateQueryScript() {
    return QStringLiteral(
        "(function () {\n"
        "  var state = {rulers: [], border: '', editable: ''};\n"
        "  var rules = document.getElementsByTagName('hr');\n"
        "  for (var i = 0; i < rules.length; i++)\n"
        "    if (rules[i].id === 'hr_page') state.rulers.push(rules[i].style.visibility);\n"
        "  try { state.border = document.styleSheets[0].cssRules[0].style.border; } catch (e) {}\n"
        "  if (document.body) state.editable = document.body.contentEditable;\n"
        "  return JSON.stringify(state);\n"
        "})();");
}

QString PdfPreparationScript() {
    // The style text goes in as a JSON string literal, so it cannot end the script.
    const QString css =
        QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{PdfPrintStyleSheet()})
                              .toJson(QJsonDocument::Compact));
    // A document composed per passenger repeats the template's style sheet in every
    // part; each copy is matched against every element in each of the layouts printing
    // does. Of identical sheets only the last one is kept: an earlier copy's rules lose
    // to the same rules later on, so the cascade is unchanged. Sheets with cascade layers
    // stay, as the first mention of a layer fixes its order.
    return QStringLiteral("(function () {\n"
                          "  document.documentElement.lang = 'zh-Hant';\n"
                          "  try {\n"
                          "    var all = document.getElementsByTagName('style');\n"
                          "    var sheets = Array.prototype.slice.call(all);\n"
                          "    var later = Object.create(null);\n"
                          "    for (var i = sheets.length - 1; i >= 0; i--) {\n"
                          "      var s = sheets[i];\n"
                          "      if (/@layer|layer\\(/i.test(s.textContent)) continue;\n"
                          "      var key = [s.getAttribute('media'), s.getAttribute('type'),\n"
                          "                 s.textContent].join('\\n');\n"
                          "      if (later[key]) s.parentNode.removeChild(s);\n"
                          "      else later[key] = true;\n"
                          "    }\n"
                          "  } catch (e) {}\n"
                          "  var style = document.createElement('style');\n"
                          "  style.textContent = %1[0];\n"
                          "  (document.head || document.documentElement).appendChild(style);\n"
                          "  return true;\n"
                          "})();")
        .arg(css);
}

} // namespace trov
