#include "wkhtmltopdfconverter.h"

#include "processwait.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/privatefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <utility>

namespace trov {

namespace {

constexpr char kMono[] = "Noto Sans Mono CJK TC";
constexpr char kSerif[] = "Noto Serif CJK TC";
constexpr char kSans[] = "Noto Sans CJK TC";

// The converter's PDF writer names each glyph by the first character the font's cmap maps
// to it, and the Noto CJK fonts map the Kangxi radicals (U+2F00...) to the glyphs of the
// common ideographs: 行 came out of the PDF as the radical ⾏, and no search found it. This
// Ming font of Taiwan's standard shapes gives each character a glyph of its own, so the
// Chinese text reads back as written; Latin letters and digits keep the named fonts.
constexpr char kSearchableChinese[] = "AR PL UMing TW";
// The ideographs, their punctuation and full-width forms.
constexpr char kChineseRanges[] = "U+2E80-9FFF, U+F900-FAFF, U+FE30-FE4F, U+FF00-FFEF, "
                                  "U+20000-2FFFF";

QString XmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString Element(const char* tag, const char* name) {
    const QString t = QString::fromLatin1(tag);
    return QLatin1Char('<') + t + QLatin1Char('>') + QString::fromUtf8(name) +
           QStringLiteral("</") + t + QLatin1Char('>');
}

QString Family(const char* name) {
    return Element("family", name);
}

} // namespace

QString SearchableFontFaces() {
    // The converter takes a family the document names before any fontconfig alias, so
    // each family the itineraries name is redefined: the Chinese characters from the
    // searchable font, everything else from the font the family stands for (local fonts
    // only: no file is read for them). Where the searchable font is missing, the second
    // face takes all.
    QString css;
    for (const auto& [named, base] : {std::pair{kSans, kSans},
                                      {kMono, kMono},
                                      {kSerif, kSerif},
                                      {"細明體", kMono},
                                      {"MingLiU", kMono},
                                      {"新細明體", kSerif},
                                      {"PMingLiU", kSerif}}) {
        // Written in CSS escapes: the converter reads a user style sheet as Latin-1.
        QString family;
        for (const QChar c : QString::fromUtf8(named))
            family +=
                c.unicode() < 0x80 ? QString(c) : QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        css += QStringLiteral("@font-face { font-family: \"%1\"; src: local(\"%2\"); }\n")
                   .arg(family, QString::fromLatin1(base));
        css += QStringLiteral("@font-face { font-family: \"%1\"; src: local(\"%2\"); "
                              "unicode-range: %3; }\n")
                   .arg(family, QString::fromLatin1(kSearchableChinese),
                        QString::fromLatin1(kChineseRanges));
    }
    return css;
}

QString TraditionalChineseFontConfig(const QString& includePath) {
    const QString mono = Family(kMono);
    const QString serif = Family(kSerif);
    const QString sans = Family(kSans);
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n"
                                  "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                  "<fontconfig>\n");
    if (!includePath.isEmpty())
        text += QStringLiteral("  <include ignore_missing=\"yes\">") + XmlEscaped(includePath) +
                QStringLiteral("</include>\n");
    // Fixed-pitch Ming: Latin half width, Chinese full width, as the layouts count them.
    for (const char* fixed : {"細明體", "MingLiU"})
        text += QStringLiteral("  <alias binding=\"strong\">") + Family(fixed) +
                QStringLiteral("<prefer>") + mono + serif + QStringLiteral("</prefer></alias>\n");
    for (const char* proportional : {"新細明體", "PMingLiU"})
        text += QStringLiteral("  <alias binding=\"strong\">") + Family(proportional) +
                QStringLiteral("<prefer>") + serif + sans + QStringLiteral("</prefer></alias>\n");
    // Characters no chosen font has fall back to Traditional Chinese shapes, first those
    // that read back as written.
    text += QStringLiteral("  <match target=\"pattern\"><edit name=\"family\" mode=\"append\">") +
            Element("string", kSearchableChinese) + Element("string", kSerif) +
            Element("string", kSans) + Element("string", kMono) +
            QStringLiteral("</edit></match>\n</fontconfig>\n");
    return text;
}

WkhtmltopdfConverter::WkhtmltopdfConverter(QString programFolder, int limitMs)
    : m_programFolder(std::move(programFolder)), m_limitMs(limitMs) {}

WkhtmltopdfConverter::~WkhtmltopdfConverter() = default;

QString WkhtmltopdfConverter::program() const {
    return FindProgram(m_programFolder, programName());
}

QStringList WkhtmltopdfConverter::arguments(const QString& htmlPath,
                                            const QString& outputPath) const {
    const QString margin = QString::number(kPdfMarginMillimetres) + QStringLiteral("mm");
    QStringList args{
        QStringLiteral("--quiet"), QStringLiteral("--encoding"), QStringLiteral("utf-8"),
        QStringLiteral("--page-size"), QStringLiteral("A4"), QStringLiteral("--orientation"),
        QStringLiteral("Portrait"), QStringLiteral("--margin-top"), margin,
        QStringLiteral("--margin-bottom"), margin, QStringLiteral("--margin-left"), margin,
        QStringLiteral("--margin-right"), margin,
        // The document is only read: no page scripts, and no local file but
        // itself and the allowed ones (the agency logo).
        QStringLiteral("--disable-javascript"), QStringLiteral("--disable-local-file-access")};
    for (const QString& file : allowedFiles())
        args << QStringLiteral("--allow") << QFileInfo(file).absoluteFilePath();
    // The record locator and page x of y at the foot of every page; wkhtmltopdf fills in
    // [page] and [topage]. Builds on an unpatched Qt (Debian's) accept the option and draw
    // nothing.
    if (!pageFooter().isEmpty())
        args << QStringLiteral("--footer-center")
             << PageFooterText(pageFooter(), QStringLiteral("[page]"), QStringLiteral("[topage]"))
             << QStringLiteral("--footer-font-size") << QStringLiteral("8");
    if (m_support) {
        const QString styleSheet = QDir(m_support->path()).filePath(QStringLiteral("print.css"));
        args << QStringLiteral("--allow") << styleSheet << QStringLiteral("--user-style-sheet")
             << styleSheet;
    }
    // Absolute paths, so no path can be read as an option.
    args << QFileInfo(htmlPath).absoluteFilePath() << QFileInfo(outputPath).absoluteFilePath();
    return args;
}

void WkhtmltopdfConverter::prepareSupportFiles() {
    if (m_support)
        return;
    auto dir = std::make_unique<PrivateWorkFolder>();
    if (!dir->isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder: %1").arg(dir->errorString()));
    QString systemConfig = qEnvironmentVariable("FONTCONFIG_FILE");
    if (systemConfig.isEmpty())
        systemConfig = QStringLiteral("/etc/fonts/fonts.conf");
    WriteFileAtomically(dir->filePath(QStringLiteral("print.css")),
                        (PdfPrintStyleSheet() + SearchableFontFaces()).toUtf8());
    WriteFileAtomically(dir->filePath(QStringLiteral("fonts.conf")),
                        TraditionalChineseFontConfig(systemConfig).toUtf8());
    m_support = std::move(dir);
}

void WkhtmltopdfConverter::convert(const QString& htmlPath, const QString& outputPath) {
    const QString executable = program();
    if (executable.isEmpty())
        throw Error(QStringLiteral("%1 not found in %2 or on PATH")
                        .arg(programName(), QDir::toNativeSeparators(m_programFolder)));
    prepareSupportFiles();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"),
               QDir(m_support->path()).filePath(QStringLiteral("fonts.conf")));
    process.setProcessEnvironment(env);
    if (!m_programFolder.isEmpty() && QFileInfo(m_programFolder).isDir())
        process.setWorkingDirectory(m_programFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    EndWithThisProcess(process);
    process.start(executable, arguments(htmlPath, outputPath));
    WaitForProgramWithin(process, m_limitMs, executable, programName());
    if (process.exitStatus() != QProcess::NormalExit)
        throw Error(QStringLiteral("%1 stopped abnormally").arg(programName()));
    // wkhtmltopdf also ends with code 1 when only a picture could not be loaded; the file
    // it wrote then still counts, as the caller checks it is a whole PDF.
    if (process.exitCode() != 0 && !QFileInfo::exists(outputPath))
        throw Error(QStringLiteral("%1 failed (exit code %2): %3")
                        .arg(programName())
                        .arg(process.exitCode())
                        .arg(QString::fromLocal8Bit(process.readAll()).trimmed().right(500)));
}

} // namespace trov
