#pragma once

#include "app/workspace.h"
#include "base/errors.h"
#include "base/prompter.h"
#include "editor/pdfconverter.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/qstringprinter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace deliverytest {

inline QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Whether the conversion made the PDF; the reason it did not in error (when given).
inline bool TryConvertHtmlToPdf(trov::PdfConverter& converter, const QString& htmlPath,
                                const QString& pdfPath, QString* error = nullptr,
                                trov::ExistingPdf existing = trov::ExistingPdf::RemovedFirst) {
    try {
        trov::ConvertHtmlToPdf(converter, htmlPath, pdfPath, existing);
        return true;
    } catch (const trov::Error& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

inline void WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An executable shell script.
inline void WriteScript(const QString& path, const QByteArray& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// Shell lines that set input and out to the last two arguments.
inline constexpr char kLastTwoArguments[] = "for a; do input=$out; out=$a; done\n";

// A shell line that writes a small but whole PDF document to the path the shell
// expression gives.
inline QByteArray WritePdfTo(const char* pathExpression) {
    return QByteArray("printf '%%PDF-1.4\\n1 0 obj<<>>endobj\\ntrailer<<>>\\n%%%%EOF\\n' > ") +
           pathExpression + "\n";
}

// Runs a program and returns its standard output (empty when it cannot run).
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString PdfText(const QString& pdf, int page = 0) {
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdf << QStringLiteral("-");
    return RunTool(QStringLiteral("pdftotext"), args);
}

inline int PdfPageCount(const QString& pdf) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// "595 x 842" style page size of the first page, in whole points.
inline QString PdfPageSize(const QString& pdf) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Page size:")))
            continue;
        const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
        if (parts.size() >= 3)
            return QString::number(qRound(parts[0].toDouble())) + QStringLiteral(" x ") +
                   QString::number(qRound(parts[2].toDouble()));
    }
    return {};
}

// An itinerary page as the save writes it: a table of rows of six lines each, every line
// with Chinese words and a mark "ROWnnLINEk" to find it again.
inline QByteArray ItineraryHtml(int rows) {
    QString body = QStringLiteral("<table border=1 width=\"100%\">");
    for (int r = 1; r <= rows; ++r) {
        body += QStringLiteral("<tr><td>");
        for (int k = 1; k <= 6; ++k)
            body += QStringLiteral("ROW%1LINE%2 旅客姓名 中華航空 臺北<br>")
                        .arg(r, 2, 10, QLatin1Char('0'))
                        .arg(k);
        body += QStringLiteral("</td><td>桃園國際機場 第二航廈</td></tr>");
    }
    body += QStringLiteral("</table>");
    return QByteArray("\xEF\xBB\xBF") +
           QStringLiteral("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\">\r\n<title>您的行程表</title>\r\n<style>\r\n"
                          "body,table,td,div {font-family:細明體,Courier New;}\r\n</style>\r\n")
               .toUtf8() +
           body.toUtf8() + "\r\n";
}

// Rows of ItineraryHtml() whose lines are not all on one page of pdf.
inline QStringList SplitRows(const QString& pdf, int rows) {
    const int pages = PdfPageCount(pdf);
    QList<QString> pageTexts;
    for (int p = 1; p <= pages; ++p)
        pageTexts.append(PdfText(pdf, p));
    QStringList split;
    for (int r = 1; r <= rows; ++r) {
        QSet<int> onPages;
        for (int k = 1; k <= 6; ++k) {
            const QString mark =
                QStringLiteral("ROW%1LINE%2").arg(r, 2, 10, QLatin1Char('0')).arg(k);
            for (int p = 0; p < pages; ++p)
                if (pageTexts[p].contains(mark))
                    onPages.insert(p);
        }
        if (onPages.size() != 1)
            split.append(QString::number(r));
    }
    return split;
}

// A copy of the built reference databases with a language file whose messages the tests
// know, and the workspace over them.
class DeliveryFolder : public trovtest::ProgramFolderCopy {
public:
    DeliveryFolder() : ProgramFolderCopy(Contents::Databases) {
        EXPECT_TRUE(isValid());
        WriteFile(filePath(QStringLiteral("ct.ini")),
                  "[Const]\r\nError=錯誤\r\nSavePDFError=PDF 無法產生\r\n"
                  "SmsNoInstall=簡訊程式未安裝\r\nNoGTID=無終端機代號\r\nNoPCC=無 PCC\r\n");
    }

    void sys(const QStringList& statements) const { sql(QStringLiteral("sys.mdb"), statements); }
    void lang(const QStringList& statements) const { sql(QStringLiteral("TW.mdb"), statements); }

    // The workspace over this folder, made at the first call (after the database edits).
    trov::Workspace& workspace() {
        if (!m_workspace)
            m_workspace = std::make_unique<trov::Workspace>(path(), prompter);
        return *m_workspace;
    }

    trov::RecordingPrompter prompter;

private:
    std::unique_ptr<trov::Workspace> m_workspace;
};

} // namespace deliverytest
