#include "savedfile.h"

#include "pdfconverter.h"
#include "reservationsblock.h"

#include "base/atomicfile.h"
#include "base/companylogo.h"
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"
#include "editor/itinerarysession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSize>
#include <QUrl>

#include <utility>

namespace trov {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool HasSuffix(const QString& fileName, const char* suffix) {
    return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Attributes whose value is an address a reader's program would fetch or follow.
bool IsAddressAttribute(const QString& name) {
    static const QStringList names{
        QStringLiteral("src"),    QStringLiteral("href"),     QStringLiteral("background"),
        QStringLiteral("lowsrc"), QStringLiteral("poster"),   QStringLiteral("data"),
        QStringLiteral("action"), QStringLiteral("longdesc"), QStringLiteral("srcset")};
    return names.contains(name, Qt::CaseInsensitive);
}

// The fonts of a Word file's fixed font line. Word processors apply only simple
// selectors such as this line's, not the template's own rules scoped to its classes, so a
// fixed monospaced family would win there and widen every line past the page margins:
// the line takes the first font family the template's style blocks declare instead.
QString WordProcessorFontFamily(const QStringList& styleBlocks) {
    static const QRegularExpression family(QStringLiteral("font-family\\s*:\\s*([^;}]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& block : styleBlocks)
        for (auto it = family.globalMatch(block); it.hasNext();) {
            const QString fonts = it.next().captured(1).trimmed();
            if (fonts.compare(QLatin1String("inherit"), Qt::CaseInsensitive) != 0 &&
                !fonts.isEmpty())
                return fonts;
        }
    return QStringLiteral("細明體,Courier New");
}

// A compound selector of the rules a style sheet can move into style attributes: a tag,
// classes and an id.
struct CompoundSelector {
    QString tag; // lower case; empty: any
    QStringList classes;
    QString id;
};

struct InlinedRule {
    QList<CompoundSelector> parts; // left to right
    QList<bool> childOfPrevious;   // per part: joined to the one before by ">"
    int specificity = 0;
    int order = 0;
    QList<std::pair<QString, QString>> declarations;
};

// One open element of the body while its tags are walked.
struct OpenElement {
    QString tag;
    QStringList classes;
    QString id;
    QHash<QString, QString> fonts; // the font properties it has inline or inherits
};

const QStringList& FontProperties() {
    static const QStringList names{QStringLiteral("font-family"), QStringLiteral("font-weight"),
                                   QStringLiteral("font-style"), QStringLiteral("color")};
    return names;
}

// "inherit" written out, since word processors give headings and the like fonts of their
// own: a font size of the parent's (1em), the font properties the element's ancestors
// carry inline (plain weight and style where none does); other inherited values are left
// out. The shorthand "font: inherit" stands for its parts.
QList<std::pair<QString, QString>>
ResolveInherit(const QList<std::pair<QString, QString>>& declarations,
               const QHash<QString, QString>& parentFonts) {
    QList<std::pair<QString, QString>> out;
    for (const auto& [property, value] : declarations) {
        if (value.compare(QLatin1String("inherit"), Qt::CaseInsensitive) != 0) {
            out.append({property, value});
            continue;
        }
        const QStringList parts =
            property == QLatin1String("font")
                ? QStringList{QStringLiteral("font-family"), QStringLiteral("font-size"),
                              QStringLiteral("font-weight"), QStringLiteral("font-style")}
                : QStringList{property};
        for (const QString& part : parts) {
            QString resolved = parentFonts.value(part);
            if (part == QLatin1String("font-size"))
                resolved = QStringLiteral("1em");
            else if (resolved.isEmpty() &&
                     (part == QLatin1String("font-weight") || part == QLatin1String("font-style")))
                resolved = QStringLiteral("normal");
            if (resolved.isEmpty())
                continue;
            out.removeIf([&](const auto& d) { return d.first == part; });
            out.append({part, resolved});
        }
    }
    return out;
}

bool Matches(const CompoundSelector& selector, const OpenElement& element) {
    if (!selector.tag.isEmpty() && selector.tag != element.tag)
        return false;
    if (!selector.id.isEmpty() && selector.id != element.id)
        return false;
    for (const QString& name : selector.classes)
        if (!element.classes.contains(name))
            return false;
    return true;
}

// Whether the rule applies to the last element of path (the element and its ancestors).
bool Matches(const InlinedRule& rule, const QList<OpenElement>& path) {
    qsizetype at = path.size() - 1;
    qsizetype part = rule.parts.size() - 1;
    if (at < 0 || !Matches(rule.parts[part], path[at]))
        return false;
    while (--part >= 0) {
        const bool child = rule.childOfPrevious[part + 1];
        --at;
        if (child) {
            if (at < 0 || !Matches(rule.parts[part], path[at]))
                return false;
            continue;
        }
        while (at >= 0 && !Matches(rule.parts[part], path[at]))
            --at;
        if (at < 0)
            return false;
    }
    return true;
}

// The part of a selector list entry this inliner understands; false for pseudo-classes,
// attribute selectors and sibling combinators, which only a browser can apply.
bool ParseSelector(const QString& text, InlinedRule& rule) {
    static const QRegularExpression unsupported(QStringLiteral("[:\\[\\]+~*]"));
    static const QRegularExpression compound(
        QStringLiteral("^([A-Za-z][A-Za-z0-9]*)?((?:[.#][-_A-Za-z0-9]+)*)$"));
    static const QRegularExpression name(QStringLiteral("([.#])([-_A-Za-z0-9]+)"));
    if (text.contains(unsupported))
        return false;
    QString spaced = text;
    spaced.replace(QLatin1Char('>'), QLatin1String(" > "));
    const QStringList tokens = spaced.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool child = false;
    int ids = 0, classes = 0, tags = 0;
    for (const QString& token : tokens) {
        if (token == QLatin1String(">")) {
            if (rule.parts.isEmpty() || child)
                return false;
            child = true;
            continue;
        }
        const QRegularExpressionMatch m = compound.match(token);
        if (!m.hasMatch())
            return false;
        CompoundSelector part;
        part.tag = m.captured(1).toLower();
        tags += part.tag.isEmpty() ? 0 : 1;
        for (auto it = name.globalMatch(m.captured(2)); it.hasNext();) {
            const QRegularExpressionMatch n = it.next();
            if (n.captured(1) == QLatin1String("#")) {
                part.id = n.captured(2);
                ++ids;
            } else {
                part.classes.append(n.captured(2));
                ++classes;
            }
        }
        // Browsers put rows into a tbody the markup does not write; such rules stay
        // with them.
        if (part.tag == QLatin1String("tbody"))
            return false;
        rule.parts.append(part);
        rule.childOfPrevious.append(child);
        child = false;
    }
    if (rule.parts.isEmpty() || child)
        return false;
    rule.specificity = ids * 10000 + classes * 100 + tags;
    return true;
}

QList<std::pair<QString, QString>> ParseDeclarations(const QString& text) {
    QList<std::pair<QString, QString>> out;
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString property = item.left(colon).trimmed().toLower();
        QString value = item.mid(colon + 1).trimmed();
        value.remove(QRegularExpression(QStringLiteral("\\s*!\\s*important$"),
                                        QRegularExpression::CaseInsensitiveOption));
        // A keyword a word processor would take for a font or colour name.
        static const QStringList keywords{QStringLiteral("initial"), QStringLiteral("unset"),
                                          QStringLiteral("revert")};
        if (property.isEmpty() || value.isEmpty() ||
            keywords.contains(value, Qt::CaseInsensitive) || value.contains(QLatin1String("var(")))
            continue;
        out.append({property, value});
    }
    return out;
}

// The style rules of the blocks an inliner can apply, in their order; at-rules (@page,
// @media) are left out.
QList<InlinedRule> ParseInlinedRules(const QStringList& styleBlocks) {
    static const QRegularExpression element(QStringLiteral("^<style\\b[^>]*>|</style\\s*>$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QList<InlinedRule> rules;
    int order = 0;
    for (QString css : styleBlocks) {
        css.remove(element);
        css.remove(comment);
        qsizetype at = 0;
        while (at < css.size()) {
            const qsizetype open = css.indexOf(QLatin1Char('{'), at);
            if (open < 0)
                break;
            const QString prelude = css.mid(at, open - at).trimmed();
            // The block's end, nested blocks (of @media) included.
            qsizetype close = open;
            for (int depth = 0; close < css.size(); ++close) {
                if (css[close] == QLatin1Char('{'))
                    ++depth;
                else if (css[close] == QLatin1Char('}') && --depth == 0)
                    break;
            }
            at = close + 1;
            if (prelude.startsWith(QLatin1Char('@')))
                continue;
            const auto declarations = ParseDeclarations(css.mid(open + 1, close - open - 1));
            if (declarations.isEmpty())
                continue;
            for (const QString& selector : prelude.split(QLatin1Char(','))) {
                InlinedRule rule;
                if (!ParseSelector(selector.trimmed(), rule))
                    continue;
                rule.order = order++;
                rule.declarations = declarations;
                rules.append(rule);
            }
        }
    }
    std::stable_sort(rules.begin(), rules.end(), [](const InlinedRule& a, const InlinedRule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
    return rules;
}

// The pixel size of a PNG, GIF or JPEG picture; invalid for anything else.
QSize ImagePixelSize(const QByteArray& data) {
    auto u8 = [&data](qsizetype i) { return static_cast<unsigned char>(data.at(i)); };
    if (data.startsWith("\x89PNG\r\n\x1a\n") && data.size() >= 24)
        return QSize((u8(16) << 24) | (u8(17) << 16) | (u8(18) << 8) | u8(19),
                     (u8(20) << 24) | (u8(21) << 16) | (u8(22) << 8) | u8(23));
    if ((data.startsWith("GIF87a") || data.startsWith("GIF89a")) && data.size() >= 10)
        return QSize(u8(6) | (u8(7) << 8), u8(8) | (u8(9) << 8));
    if (data.startsWith("\xFF\xD8")) {
        // The frame header (SOF0 to SOF15, not DHT, JPG or DAC) holds the size.
        for (qsizetype at = 2; at + 9 < data.size();) {
            if (u8(at) != 0xFF)
                return {};
            const int marker = u8(at + 1);
            const int length = (u8(at + 2) << 8) | u8(at + 3);
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC)
                return QSize((u8(at + 7) << 8) | u8(at + 8), (u8(at + 5) << 8) | u8(at + 6));
            at += 2 + length;
        }
    }
    return {};
}

// A CSS length in CSS pixels (96 to the inch); negative when it is no absolute length.
double CssPixels(const QString& value) {
    static const QRegularExpression length(
        QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(px|pt|mm|cm|in)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = length.match(value);
    if (!m.hasMatch())
        return -1;
    const double number = m.captured(1).toDouble();
    const QString unit = m.captured(2).toLower();
    const double perUnit = unit == QLatin1String("px")   ? 1.0
                           : unit == QLatin1String("pt") ? 96.0 / 72.0
                           : unit == QLatin1String("mm") ? 96.0 / 25.4
                           : unit == QLatin1String("cm") ? 96.0 / 2.54
                                                         : 96.0;
    return number * perUnit;
}

// Size attributes for a picture that its style gives only one side of: word processors
// ignore a style's height and show the picture at its own size, which can be wider than
// the page. Empty when the tag has size attributes or the picture is not embedded.
QString PictureSizeAttributes(const QString& attributes,
                              const QList<std::pair<QString, QString>>& declarations) {
    static const QRegularExpression sized(QStringLiteral("\\s(width|height)\\s*="),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression embedded(
        QStringLiteral("\\ssrc\\s*=\\s*[\"']?data:image/[-+.a-z0-9]+;base64,([A-Za-z0-9+/=]+)"),
        QRegularExpression::CaseInsensitiveOption);
    if (attributes.contains(sized))
        return {};
    double width = -1, height = -1;
    for (const auto& [property, value] : declarations) {
        if (property == QLatin1String("width"))
            width = CssPixels(value);
        else if (property == QLatin1String("height"))
            height = CssPixels(value);
    }
    if ((width < 0) == (height < 0))
        return {};
    const QRegularExpressionMatch data = embedded.match(attributes);
    if (!data.hasMatch())
        return {};
    const QSize pixels = ImagePixelSize(QByteArray::fromBase64(data.captured(1).toLatin1()));
    if (pixels.isEmpty())
        return {};
    if (width < 0)
        width = height * pixels.width() / pixels.height();
    else
        height = width * pixels.height() / pixels.width();
    return QStringLiteral(" width=\"%1\" height=\"%2\"").arg(qRound(width)).arg(qRound(height));
}

bool IsVoidElement(const QString& tag) {
    static const QStringList names{
        QStringLiteral("area"), QStringLiteral("base"),   QStringLiteral("br"),
        QStringLiteral("col"),  QStringLiteral("embed"),  QStringLiteral("hr"),
        QStringLiteral("img"),  QStringLiteral("input"),  QStringLiteral("link"),
        QStringLiteral("meta"), QStringLiteral("source"), QStringLiteral("track"),
        QStringLiteral("wbr")};
    return names.contains(tag);
}

// Closes the elements a new start tag ends without their end tags (a cell the next cell,
// a row the next row).
void CloseImplied(QList<OpenElement>& open, const QString& tag) {
    auto closeUpTo = [&open](const QStringList& closed, const QStringList& boundaries) {
        for (qsizetype i = open.size() - 1; i >= 0; --i) {
            if (boundaries.contains(open[i].tag))
                return;
            if (closed.contains(open[i].tag)) {
                open.resize(i);
                return;
            }
        }
    };
    static const QStringList cells{QStringLiteral("td"), QStringLiteral("th")};
    static const QStringList tableParts{QStringLiteral("table"), QStringLiteral("tbody"),
                                        QStringLiteral("thead"), QStringLiteral("tfoot")};
    if (cells.contains(tag))
        closeUpTo(cells, QStringList{QStringLiteral("tr")} + tableParts);
    else if (tag == QLatin1String("tr"))
        closeUpTo({QStringLiteral("tr")}, tableParts);
    else if (tag == QLatin1String("p"))
        closeUpTo({QStringLiteral("p")}, cells + QStringList{QStringLiteral("div")});
}

} // namespace

QString ItineraryTitle(const QString& itineraryLanguage) {
    return itineraryLanguage == QLatin1String("e") ? QStringLiteral("Your Itinerary")
                                                   : QStringLiteral("您的行程表");
}

QString HtmlLanguageTag(const QString& itineraryLanguage) {
    return itineraryLanguage == QLatin1String("e") ? QStringLiteral("en")
                                                   : QStringLiteral("zh-Hant");
}

QString EmbeddedImageAddress(const QString& imageFile) {
    QFile file(imageFile);
    if (!QFileInfo(imageFile).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.read(CompanyLogo::kSizeLimit + 1);
    if (data.isEmpty() || data.size() > CompanyLogo::kSizeLimit)
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForData(data);
    if (!type.name().startsWith(QLatin1String("image/")))
        return {};
    return QStringLiteral("data:") + type.name() + QStringLiteral(";base64,") +
           QString::fromLatin1(data.toBase64());
}

namespace {

// The editor's own markup, as a document of its own needs it: the wrapper's <center>,
// which the composed text never closes, becomes the centred table it stands for, and the
// page rulers, which the editor finds by their one id, are told apart by a class.
QString WithoutEditorMarkup(QString body) {
    static const QRegularExpression centredTable(
        QStringLiteral("<center>\\s*<table\\b(?![^>]*\\bstyle\\s*=)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression center(QStringLiteral("</?center\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ruler(QStringLiteral("<hr id=\"hr_page\""));
    body.replace(centredTable,
                 QStringLiteral("<table style=\"margin-left:auto;margin-right:auto\""));
    body.remove(center);
    body.replace(ruler, QStringLiteral("<hr class=\"hr_page\""));
    return body;
}

} // namespace

SelfContainedBody MakeBodySelfContained(const QString& bodyHtml, const QString& logoFile) {
    SelfContainedBody result;

    // Every band copy brings the template's style block again; the first of each stays.
    static const QRegularExpression styleBlock(QStringLiteral("<style\\b[^>]*>.*?</style\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    QString body;
    qsizetype from = 0;
    for (auto it = styleBlock.globalMatch(bodyHtml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        body += QStringView(bodyHtml).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString block = match.captured().trimmed();
        if (!result.styleBlocks.contains(block))
            result.styleBlocks.append(block);
    }
    body += QStringView(bodyHtml).mid(from);

    // Start tags with their attributes (quoted values may hold ">").
    static const QRegularExpression startTag(
        QStringLiteral("<([A-Za-z][^\\s/>]*)((?:\\s+[^\\s=/>]+(?:\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|"
                       "[^\\s>]+))?)*)\\s*(/?)>"));
    static const QRegularExpression attribute(
        QStringLiteral("\\s+([^\\s=/>]+)(?:\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?"));
    const QString logoPath =
        logoFile.isEmpty() ? QString() : QFileInfo(logoFile).absoluteFilePath();
    QString logoAddress; // read once, at the first image of the logo
    QString out;
    out.reserve(body.size());
    from = 0;
    for (auto it = startTag.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        out += QStringView(body).mid(from, tag.capturedStart() - from);
        from = tag.capturedEnd();
        const QString name = tag.captured(1);
        const QString attributes = tag.captured(2);
        if (!attributes.contains(QLatin1String("contenteditable"), Qt::CaseInsensitive) &&
            !attributes.contains(QLatin1String("file:"), Qt::CaseInsensitive)) {
            out += tag.captured();
            continue;
        }
        const bool image = name.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0;
        bool dropTag = false;
        QString kept;
        for (auto a = attribute.globalMatch(attributes); a.hasNext();) {
            const QRegularExpressionMatch attr = a.next();
            const QString attrName = attr.captured(1);
            if (attrName.compare(QLatin1String("contenteditable"), Qt::CaseInsensitive) == 0)
                continue;
            QString value = attr.captured(2);
            if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("&amp;"), QLatin1String("&"));
            if (!IsAddressAttribute(attrName) ||
                !value.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
                kept += attr.captured();
                continue;
            }
            const bool source = attrName.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0;
            const QString local = QUrl(value.trimmed()).toLocalFile();
            if (source && !logoPath.isEmpty() && !local.isEmpty() &&
                QFileInfo(local).absoluteFilePath() == logoPath) {
                if (logoAddress.isNull())
                    logoAddress = EmbeddedImageAddress(logoPath);
                if (!logoAddress.isEmpty()) {
                    kept += QStringLiteral(" src=\"") + logoAddress + QLatin1Char('"');
                    continue;
                }
            }
            if (source && image)
                dropTag = true;
        }
        if (!dropTag)
            out += QLatin1Char('<') + name + kept + tag.captured(3) + QLatin1Char('>');
    }
    out += QStringView(body).mid(from);
    result.body = WithoutEditorMarkup(out);
    return result;
}

QString InlineStyleRules(const QString& bodyHtml, const QStringList& styleBlocks) {
    const QList<InlinedRule> rules = ParseInlinedRules(styleBlocks);
    if (rules.isEmpty())
        return bodyHtml;
    static const QRegularExpression tag(
        QStringLiteral(
            "<!--.*?-->|<(/?)([A-Za-z][^\\s/>]*)((?:\\s+[^\\s=/>]+(?:\\s*=\\s*(?:\"[^\"]*\"|"
            "'[^']*'|[^\\s>]+))?)*)\\s*(/?)>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression attribute(
        QStringLiteral("\\s+([^\\s=/>]+)(?:\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?"));
    QList<OpenElement> open;
    QString out;
    out.reserve(bodyHtml.size() * 2);
    qsizetype from = 0;
    for (auto it = tag.globalMatch(bodyHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(bodyHtml).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (m.captured(2).isEmpty()) { // a comment
            out += m.captured();
            continue;
        }
        const QString name = m.captured(2).toLower();
        if (!m.captured(1).isEmpty()) { // an end tag closes up to its element
            for (qsizetype i = open.size() - 1; i >= 0; --i)
                if (open[i].tag == name) {
                    open.resize(i);
                    break;
                }
            out += m.captured();
            continue;
        }
        CloseImplied(open, name);
        OpenElement element{
            name, {}, {}, open.isEmpty() ? QHash<QString, QString>() : open.last().fonts};
        QString style;
        QString others;
        for (auto a = attribute.globalMatch(m.captured(3)); a.hasNext();) {
            const QRegularExpressionMatch attr = a.next();
            const QString attrName = attr.captured(1).toLower();
            QString value = attr.captured(2);
            if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            if (attrName == QLatin1String("class"))
                element.classes = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            else if (attrName == QLatin1String("id"))
                element.id = value;
            if (attrName == QLatin1String("style"))
                style = value;
            else
                others += attr.captured();
        }
        open.append(element);
        QList<std::pair<QString, QString>> declarations;
        for (const InlinedRule& rule : rules)
            if (Matches(rule, open))
                for (const auto& declaration : rule.declarations) {
                    declarations.removeIf(
                        [&](const auto& d) { return d.first == declaration.first; });
                    declarations.append(declaration);
                }
        declarations = ResolveInherit(declarations, element.fonts);
        for (const auto& [property, value] : declarations)
            if (FontProperties().contains(property))
                open.last().fonts.insert(property, value);
        if (IsVoidElement(name) || !m.captured(4).isEmpty())
            open.removeLast();
        if (declarations.isEmpty()) {
            out += m.captured();
            continue;
        }
        if (name == QLatin1String("img"))
            others += PictureSizeAttributes(others, declarations);
        QString inlined;
        for (const auto& [property, value] : declarations) {
            // Writer can lay out a table's rows without end when their lines have a set
            // height in padded cells; the word processor's own line spacing serves.
            if (property == QLatin1String("line-height"))
                continue;
            // An automatic size is what a word processor does anyway; some take "auto"
            // for the full width.
            if ((property == QLatin1String("width") || property == QLatin1String("height")) &&
                value.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
                continue;
            // ".7mm" is read as nothing by some; "0.7mm" by all.
            static const QRegularExpression bareFraction(QStringLiteral("(?<![0-9.])\\.(\\d)"));
            inlined += property + QLatin1Char(':') +
                       QString(value).replace(bareFraction, QStringLiteral("0.\\1")) +
                       QLatin1Char(';');
        }
        inlined.replace(QLatin1Char('"'), QLatin1Char('\''));
        // The element's own style (markup already) comes last and so keeps the last word.
        style.replace(QLatin1Char('"'), QLatin1Char('\''));
        out += QLatin1Char('<') + m.captured(2) + others + QStringLiteral(" style=\"") +
               inlined.toHtmlEscaped() + style + QLatin1Char('"') + m.captured(4) +
               QLatin1Char('>');
    }
    out += QStringView(bodyHtml).mid(from);
    return out;
}

QString BuildItineraryFile(const QString& bodyHtml, const ItineraryFileHead& head) {
    const SelfContainedBody content = MakeBodySelfContained(bodyHtml, head.logoFile);
    QString text =
        QStringLiteral("<!DOCTYPE html>") + kCrLf + QStringLiteral("<html lang=\"") +
        HtmlLanguageTag(head.itineraryLanguage) + QStringLiteral("\">") + kCrLf +
        QStringLiteral("<head>") + kCrLf +
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=") +
        head.charset + QStringLiteral("\">") + kCrLf +
        // A phone lays the itinerary out at its own width instead of shrinking a desktop page.
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") +
        kCrLf + QStringLiteral("<title>") + head.title.toHtmlEscaped() +
        QStringLiteral("</title>") + kCrLf + QStringLiteral("<style>") + kCrLf +
        (head.wordPageSection ? QStringLiteral("body,table,td,div,h1,h2,h3,h4,h5,h6 {font-family:")
                              : QStringLiteral("body,table,td,div {font-family:")) +
        (head.wordPageSection ? WordProcessorFontFamily(content.styleBlocks)
                              : QStringLiteral("細明體,Courier New")) +
        QStringLiteral(";}") + kCrLf;
    if (head.wordPageSection)
        text += QStringLiteral("@page Section1 {") + kCrLf +
                QStringLiteral(" margin:1.0cm 1.0cm 1.0cm 1.0cm;") + kCrLf +
                QStringLiteral("  mso-paper-source:0;}") + kCrLf +
                QStringLiteral("div.Section1 {page:Section1;}") + kCrLf;
    text += QStringLiteral("</style>") + kCrLf;
    for (const QString& block : content.styleBlocks)
        text += block + kCrLf;
    if (!head.extraHead.isEmpty())
        text += head.extraHead + kCrLf;
    text += QStringLiteral("</head>") + kCrLf + QStringLiteral("<body>") + kCrLf;
    if (head.wordPageSection)
        text += QStringLiteral("<div class=Section1>") + kCrLf;
    // Word processors apply few of a style sheet's selectors (no descendants, no
    // element with class): a Word file carries the rules in its elements' style too.
    text += (head.wordPageSection ? InlineStyleRules(content.body, content.styleBlocks)
                                  : content.body) +
            kCrLf;
    if (head.wordPageSection)
        text += QStringLiteral("</div>") + kCrLf;
    text += QStringLiteral("</body>") + kCrLf + QStringLiteral("</html>") + kCrLf;
    return text;
}

QString BuildSavedFileText(const QString& bodyHtml, const QString& itineraryLanguage,
                           const QString& fileName, const QString& title, const QString& headEnd,
                           const QString& logoFile) {
    ItineraryFileHead head;
    head.itineraryLanguage = itineraryLanguage;
    head.title = title.isNull() ? ItineraryTitle(itineraryLanguage) : title;
    head.wordPageSection = HasSuffix(fileName, ".doc");
    head.logoFile = logoFile;
    head.extraHead = headEnd;
    return BuildItineraryFile(bodyHtml, head);
}

QByteArray EncodeUtf8WithBom(const QString& text) {
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QStringList SaveDialogState::filters() {
    return {QStringLiteral("PDF File (*.pdf)"), QStringLiteral("HTML File (*.htm)"),
            QStringLiteral("Doc File (*.doc)")};
}

void ProposeSave(SaveDialogState& dialog, const QString& savemirpath, const QString& defext,
                 const QString& recordLocator) {
    dialog.folder = savemirpath;
    const QString ext = defext.toLower();
    if (ext.isEmpty()) {
        dialog.fileName = recordLocator + QStringLiteral(".htm");
        return;
    }
    dialog.defaultSuffix = ext;
    dialog.fileName = recordLocator;
    if (ext == QLatin1String("pdf"))
        dialog.filterIndex = 0;
    else if (ext == QLatin1String("htm"))
        dialog.filterIndex = 1;
    else if (ext == QLatin1String("doc"))
        dialog.filterIndex = 2;
}

void ProposeSave(SaveDialogState& dialog, ItinerarySession& workspace) {
    const RefRow sysdb = workspace.da().sysdb();
    ProposeSave(dialog, sysdb.text(QStringLiteral("savemirpath")),
                sysdb.text(QStringLiteral("defext")), workspace.state().currentRecordLocator);
}

QString WorkFilePath(const QString& programFolder, const QString& name) {
    return QDir(programFolder).filePath(name);
}

QString PdfDocumentTitle(ItinerarySession& workspace) {
    const CompositionState& state = workspace.state();
    QString templateName;
    const Dataset& templates = workspace.da().tbTemplate;
    for (int row = 0; row < templates.rowCount(); ++row)
        if (templates.textAt(row, "sno") == state.currentTemplate)
            templateName = templates.textAt(row, "name");
    if (templateName.isEmpty())
        templateName = state.currentTemplate;
    QStringList parts;
    for (const QString& part : {state.currentRecordLocator, templateName})
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts.isEmpty() ? ItineraryTitle(state.itineraryLanguage)
                           : parts.join(QStringLiteral(" - "));
}

QStringList ItineraryLocalFiles(ItinerarySession& workspace) {
    const CompanyLogo logo = ItineraryLogo(workspace);
    if (logo.file.isEmpty())
        return {};
    return {logo.file};
}

CompanyLogo ItineraryLogo(ItinerarySession& workspace) {
    return FindCompanyLogo(workspace.da().company().text("cmp_logo"), workspace.programFolder());
}

void RememberSaveFolder(ItinerarySession& workspace, const QString& savedPath) {
    Dataset& sysdb = workspace.da().tbSysdb;
    try {
        if (!sysdb.isOpen())
            throw Error(QStringLiteral("the system database %1 could not be opened")
                            .arg(QDir::toNativeSeparators(workspace.da().systemDatabasePath())));
        if (sysdb.isEmpty())
            throw Error(QStringLiteral("table Sysdb has no row"));
        sysdb.edit();
        sysdb.setFieldText(
            QStringLiteral("savemirpath"),
            QDir::toNativeSeparators(QFileInfo(savedPath).absolutePath() + QLatin1Char('/')));
        sysdb.post();
    } catch (const Error& e) {
        sysdb.cancel();
        throw Error(QStringLiteral(
                        "%1 was saved, but its folder cannot be remembered for the next save: %2")
                        .arg(QDir::toNativeSeparators(savedPath), e.message()));
    }
}

void DescribeItineraryPdf(ItinerarySession& workspace, PdfConverter& converter) {
    const CompositionState& state = workspace.state();
    converter.setAllowedFiles(ItineraryLocalFiles(workspace));
    converter.setPageFooter(
        PageFooter{state.currentRecordLocator.trimmed(), state.itineraryLanguage});
    // The agency's name in the itinerary's language, else in the other one.
    const RefRow company = workspace.da().company();
    QString preferred = company.text(QStringLiteral("cmp_cname")).trimmed();
    QString other = company.text(QStringLiteral("cmp_ename")).trimmed();
    if (state.itineraryLanguage == QLatin1String("e"))
        std::swap(preferred, other);
    converter.setDocumentInfo(PdfDocumentInfo{preferred.isEmpty() ? other : preferred,
                                              ItineraryTitle(state.itineraryLanguage)});
}

void SaveItinerary(ItinerarySession& workspace, const QString& bodyHtml, const QString& chosenPath,
                   PdfConverter& converter) {
    const QString language = workspace.state().itineraryLanguage;
    // The file goes to people without the agent's disk: the logo travels inside it.
    const QString logoFile = ItineraryLogo(workspace).file;
    if (!HasSuffix(chosenPath, ".pdf")) {
        WriteFileAtomically(chosenPath, EncodeUtf8WithBom(BuildSavedFileText(
                                            bodyHtml, language, chosenPath, QString(),
                                            ItineraryReservationsScript(workspace), logoFile)));
    } else {
        ConvertPreparedPdf(PreparePdfSave(workspace, bodyHtml, chosenPath), converter);
    }
}

PreparedPdfSave::PreparedPdfSave() = default;
PreparedPdfSave::PreparedPdfSave(PreparedPdfSave&&) noexcept = default;
PreparedPdfSave& PreparedPdfSave::operator=(PreparedPdfSave&&) noexcept = default;
PreparedPdfSave::~PreparedPdfSave() {
    // The folder goes before a recorded signal may end the program.
    work.reset();
    deferred.reset();
}

namespace {

// Takes what DescribeItineraryPdf tells a converter, converting nothing.
class PdfDescription : public PdfConverter {
public:
    QString name() const override { return QStringLiteral("description"); }
    void convert(const QString&, const QString&) override {
        throw Error(QStringLiteral("A PDF description converts nothing"));
    }
};

} // namespace

PreparedPdfSave PreparePdfSave(ItinerarySession& workspace, const QString& bodyHtml,
                               const QString& chosenPath) {
    // The text to convert goes to a folder of this conversion alone (never a shared work
    // file another conversion could overwrite meanwhile), titled for the PDF's document
    // properties. A SIGTERM or SIGINT meanwhile lets the folder go first.
    PreparedPdfSave save;
    save.deferred = std::make_unique<DeferredTermination>();
    save.work = std::make_unique<PrivateWorkFolder>();
    if (!save.work->isValid())
        throw Error(
            QStringLiteral("Cannot make a temporary folder: %1").arg(save.work->errorString()));
    save.htmlPath = save.work->filePath(QStringLiteral("itinerary.htm"));
    save.chosenPath = chosenPath;
    WriteFileAtomically(
        save.htmlPath, EncodeUtf8WithBom(BuildSavedFileText(
                           bodyHtml, workspace.state().itineraryLanguage, chosenPath,
                           PdfDocumentTitle(workspace), QString(), ItineraryLogo(workspace).file)));
    // What DescribeItineraryPdf tells a converter, kept for the conversion.
    PdfDescription description;
    DescribeItineraryPdf(workspace, description);
    save.allowedFiles = description.allowedFiles();
    save.footer = description.pageFooter();
    save.info = description.documentInfo();
    save.failureMessage = workspace.errorPrefix() + QStringLiteral("->") +
                          workspace.language().message(QStringLiteral("SavePDFError"));
    return save;
}

void ConvertPreparedPdf(const PreparedPdfSave& save, PdfConverter& converter) {
    converter.setAllowedFiles(save.allowedFiles);
    converter.setPageFooter(save.footer);
    converter.setDocumentInfo(save.info);
    try {
        ConvertHtmlToPdf(converter, save.htmlPath, save.chosenPath, ExistingPdf::Kept);
    } catch (const Error& e) {
        throw PdfSaveError(save.failureMessage, e.message());
    }
}

} // namespace trov
