#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

// The stand-in's --help is where the README sends whoever wants to drill a fault: it
// names every control path the stand-in answers, and how to stop it.
TEST(StandinHelpTest, HelpNamesEveryControlPathAndHowToStop) {
    const QString script = QStringLiteral(TROV_SOURCE_DIR "/demo/xmlselect-standin.py");
    QFile source(script);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString code = QString::fromUtf8(source.readAll());
    QSet<QString> paths;
    static const QRegularExpression handled(
        QStringLiteral("url\\.path == \"(/control/[A-Za-z_]+)\""));
    for (auto it = handled.globalMatch(code); it.hasNext();)
        paths.insert(it.next().captured(1));
    ASSERT_GE(paths.size(), 4);

    QProcess python;
    python.start(QStringLiteral(TROV_PYTHON), {script, QStringLiteral("--help")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString help = QString::fromUtf8(python.readAllStandardOutput());
    for (const QString& path : paths)
        EXPECT_TRUE(help.contains(path)) << path.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("Ctrl+C")));
    EXPECT_TRUE(help.contains(QStringLiteral("kill %1")));
}
