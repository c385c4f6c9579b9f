// The company logo is used only when it is a regular file of a sane size.
#include "base/companylogo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using trov::CompanyLogo;
using trov::FindCompanyLogo;

namespace {

TEST(CompanyLogo, OnlyARegularFileOfASaneSizeIsUsed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Settings without a folder, such as logo.png, are expected to be found in here; the slash at
    // the end belongs to the value passed.
    const QString programFolder = folder.path() + QLatin1Char('/');
    // Resizing gives the file its length without writing data, so even the huge one costs next to
    // nothing. The contents are no image, so a file is accepted here by its kind and size alone.
    auto make = [&](const char* name, qint64 size) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    };
    make("logo.png", 2048);
    // One byte past the limit is the smallest size that must be refused.
    make("huge.png", CompanyLogo::kSizeLimit + 1);
    // Nobody writes to this pipe, so an ordinary open for reading would hang. It has to be
    // recognised by its kind before that.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.png"))).constData(), 0600),
        0);
    QDir(folder.path()).mkdir(QStringLiteral("folder.png"));
    // A link is judged by what it leads to: this one is refused as a named pipe, though the
    // warning gives the link's own name. The good link below is accepted, and its own path is
    // returned, not that of logo.png.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("pipe.png")),
                            folder.filePath(QStringLiteral("link.png"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("logo.png")),
                            folder.filePath(QStringLiteral("good-link.png"))));

    using P = CompanyLogo::Problem;
    const struct {
        QString setting;
        QString file; // used
        // A missing file counts as no problem: like an empty setting, it gives no file and no
        // warning.
        P problem;
        const char* said; // in the warning
    } cases[] = {
        {QString(), QString(), P::None, ""},
        {QStringLiteral("logo.png"), folder.filePath(QStringLiteral("logo.png")), P::None, ""},
        {folder.filePath(QStringLiteral("good-link.png")),
         folder.filePath(QStringLiteral("good-link.png")), P::None, ""},
        {QStringLiteral("missing.png"), QString(), P::None, ""},
        {QStringLiteral("pipe.png"), QString(), P::NotRegular, "pipe.png is a named pipe"},
        {QStringLiteral("link.png"), QString(), P::NotRegular, "link.png is a named pipe"},
        {QStringLiteral("folder.png"), QString(), P::NotRegular, "folder.png is a folder"},
        {QStringLiteral("huge.png"), QString(), P::TooLarge, "huge.png is larger than 8 MB"},
        {QStringLiteral("/dev/zero"), QString(), P::NotRegular, "/dev/zero is a device"},
    };
    for (const auto& c : cases) {
        const std::string what = c.setting.toStdString();
        const CompanyLogo logo = FindCompanyLogo(c.setting, programFolder);
        EXPECT_EQ(logo.file, c.file) << what;
        EXPECT_EQ(logo.problem, c.problem) << what;
        EXPECT_TRUE(logo.address.isEmpty()) << what;
        const std::string warning = logo.warning().toStdString();
        // Without an expected text the warning must be empty; otherwise it must name the file with
        // its reason and also say that the work goes on without the logo.
        if (*c.said == 0) {
            EXPECT_EQ(warning, "") << what;
        } else {
            EXPECT_NE(warning.find(c.said), std::string::npos) << what << ": " << warning;
            EXPECT_NE(warning.find("without it"), std::string::npos) << warning;
        }
    }

    // A web address is handed on unchanged in address, with file left empty, and still counts as a
    // logo to show.
    const CompanyLogo remote =
        FindCompanyLogo(QStringLiteral("https://agency.example/logo.png"), programFolder);
    EXPECT_EQ(remote.address, QStringLiteral("https://agency.example/logo.png"));
    EXPECT_TRUE(remote.file.isEmpty() && remote.shown() && remote.warning().isEmpty());
}

} // namespace
