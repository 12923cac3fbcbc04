// dmm log as a black box, against dmm simulate on a pseudo-terminal: rows and numbering, the
// judge, the record limit, a full disk, files it must not append to, a second logger, a port that
// goes away, the largest record number and foreign locales.
#include <gtest/gtest.h>

#include "FullDisk.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

QString dmmPath() {
    return QString::fromLocal8Bit(std::getenv("DMM_BINARY_DIR")) + "/tools/dmm/dmm";
}

class DmmLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(dmmPath())) GTEST_SKIP() << "dmm is not built";
        ASSERT_TRUE(dir.isValid());
        sim.setProgram(dmmPath());
        sim.setArguments({"simulate", "--pty", "--rate", "25"});
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(5000));
        while (!sim.canReadLine()) ASSERT_TRUE(sim.waitForReadyRead(5000));
        pty = QString::fromLocal8Bit(sim.readLine()).trimmed();
    }
    void TearDown() override {
        sim.terminate();
        sim.waitForFinished(5000);
    }

    // Runs dmm log with `args` for about `ms`, then ends it with `signal` (Ctrl-C by default).
    int runLog(const QStringList& args, int ms, QByteArray* out = nullptr, int signal = SIGINT) {
        QProcess log;
        log.setProgram(dmmPath());
        log.setArguments(QStringList{"log", "--port", pty} + args);
        log.start();
        if (!log.waitForStarted(5000)) return -1;
        const auto pid = static_cast<pid_t>(log.processId());
        log.waitForFinished(ms); // it may end by itself (--limit)
        if (log.state() == QProcess::Running) {
            ::kill(pid, signal);
            if (!log.waitForFinished(5000)) return -2;
        }
        if (out) *out = log.readAllStandardOutput();
        return log.exitStatus() == QProcess::NormalExit ? log.exitCode() : -3;
    }

    static QList<QByteArray> lines(const QByteArray& text) {
        QList<QByteArray> l = text.split('\n');
        if (!l.isEmpty() && l.back().isEmpty()) l.pop_back();
        return l;
    }
    QByteArray fileBytes(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Starts dmm log with `args` (the port first) without waiting for it.
    void startLog(QProcess& log, const QStringList& args) {
        log.setProgram(dmmPath());
        log.setArguments(QStringList{"log", "--port", pty} + args);
        log.start();
    }
    // dmm log that must end by itself within `ms`; its exit code, or -1 if it had to be ended.
    static int endsByItself(QProcess& log, int ms) {
        if (!log.waitForStarted(5000)) return -1;
        if (!log.waitForFinished(ms)) {
            log.kill();
            log.waitForFinished(5000);
            return -1;
        }
        return log.exitStatus() == QProcess::NormalExit ? log.exitCode() : -1;
    }
    template <class F> static bool waitUntil(F done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QThread::msleep(20);
        return done();
    }

    QTemporaryDir dir;
    QProcess sim;
    QString pty;
};

constexpr const char* kHeaderLine = "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n";

QByteArray dataRow(long long no, const char* value = "12.000") {
    return QByteArray::number(no) + "\t10:00:00\tDC\t" + value + "\tV\tpass\r\n";
}

// The rows of a data file as dmm log writes it: each must be a whole line of six fields.
struct Rows {
    QList<long long> numbers;
    QList<QByteArray> values, verdicts;
    QString problem; // empty when every line is whole
};
Rows parseRows(const QByteArray& bytes) {
    Rows r;
    if (!bytes.startsWith(kHeaderLine)) r.problem = "no header";
    if (!bytes.endsWith("\r\n")) r.problem = "the last line is torn";
    QList<QByteArray> lines = bytes.split('\n');
    lines.pop_back(); // after the last line end
    for (qsizetype i = 1; i < lines.size() && r.problem.isEmpty(); ++i) {
        const QList<QByteArray> f = lines[i].chopped(1).split('\t');
        bool ok = false;
        const long long no = f[0].toLongLong(&ok);
        if (f.size() != 6 || !ok || !lines[i].endsWith('\r'))
            r.problem = "line " + QString::number(i + 1) + " is not a whole row: " + lines[i];
        else {
            r.numbers << no;
            r.values << f[3];
            r.verdicts << f[5];
        }
    }
    return r;
}

bool consecutive(const QList<long long>& n) {
    for (qsizetype i = 1; i < n.size(); ++i)
        if (n[i] != n[i - 1] + 1) return false;
    return true;
}

// The number in "FILE holds N rows" on standard error, or -1.
long long rowsSaid(const QString& err, const QString& file) {
    const QRegularExpression re(QRegularExpression::escape(file) + " holds (\\d+) rows?");
    const auto m = re.match(err);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

constexpr const char* kHeader = "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r";

TEST_F(DmmLog, WritesTheHeaderOnceAndNumbersOnAcrossRuns) {
    const QString file = dir.filePath("bench.xls");
    ASSERT_EQ(runLog({"--out", file}, 800), 0);
    ASSERT_EQ(runLog({"--out", file}, 800), 0);
    const auto l = lines(fileBytes(file));
    ASSERT_GT(l.size(), 10);
    EXPECT_EQ(l[0], kHeader);
    for (int i = 1; i < l.size(); ++i) {
        EXPECT_TRUE(l[i].endsWith('\r')) << i;
        const auto fields = l[i].chopped(1).split('\t');
        ASSERT_EQ(fields.size(), 6) << l[i].toStdString();
        EXPECT_EQ(fields[0].toInt(), i) << "numbering goes on after the last row";
        EXPECT_EQ(fields[2], "DC");
        EXPECT_EQ(fields[4], "V");
        EXPECT_EQ(fields[5], "pass"); // the wandering 12 V lies within the default limits
    }
}

TEST_F(DmmLog, ContinuesAfterATornLastLine) {
    const QString file = dir.filePath("torn.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n41\t10:00:00\tDC\t1.0000\tV\tpass\r\n42\t10:0");
    }
    ASSERT_EQ(runLog({"--out", file}, 600), 0);
    const auto l = lines(fileBytes(file));
    ASSERT_GT(l.size(), 4);
    EXPECT_EQ(l[2], "42\t10:0\r") << "the torn line is closed, not joined with a new row";
    EXPECT_TRUE(l[3].startsWith("42\t")) << "numbering goes on after the last complete row";
}

constexpr const char* kCsvHeader =
    "\xEF\xBB\xBFno,time,function,display,unit,value,base_unit,range,judge\r";

TEST_F(DmmLog, CsvGetsTheMarkAndHeaderOnceAndNumbersOnAcrossRuns) {
    const QString file = dir.filePath("bench.csv");
    ASSERT_EQ(runLog({"--out", file}, 800), 0);
    ASSERT_EQ(runLog({"--out", file}, 800), 0);
    const QByteArray bytes = fileBytes(file);
    EXPECT_EQ(bytes.count("\xEF\xBB\xBF"), 1);
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends in CR LF";
    const auto l = lines(bytes);
    ASSERT_GT(l.size(), 10);
    EXPECT_EQ(l[0], kCsvHeader);
    const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    for (int i = 1; i < l.size(); ++i) {
        const auto fields = l[i].chopped(1).split(',');
        ASSERT_EQ(fields.size(), 9) << l[i].toStdString();
        EXPECT_EQ(fields[0].toInt(), i) << "numbering goes on after the last row";
        EXPECT_TRUE(iso.match(QString::fromLatin1(fields[1])).hasMatch()) << l[i].toStdString();
        EXPECT_EQ(fields[2], "DC");
        EXPECT_EQ(fields[4], "V");
        EXPECT_EQ(fields[5].toDouble(), fields[3].toDouble()) << "volts are the base unit";
        EXPECT_EQ(fields[6], "V");
        EXPECT_TRUE(fields[7] == "AUTO" || fields[7] == "MANU") << l[i].toStdString();
        EXPECT_EQ(fields[8], "pass");
    }
}

TEST_F(DmmLog, CsvContinuesAfterATornLastLine) {
    const QString file = dir.filePath("torn.CSV");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(kCsvHeader) +
                "\n41,2026-12-09T10:00:00+00:00,DC,1.0000,V,1,V,AUTO,pass\r\n42,2026-12-0");
    }
    ASSERT_EQ(runLog({"--out", file}, 600), 0);
    const auto l = lines(fileBytes(file));
    ASSERT_GT(l.size(), 4);
    EXPECT_EQ(l[0], kCsvHeader) << "no second header";
    EXPECT_EQ(l[2], "42,2026-12-0\r") << "the torn line is closed, not joined with a new row";
    EXPECT_TRUE(l[3].startsWith("42,")) << "numbering goes on after the last complete row";
}

// The CSV file keeps whole rows on a full disk, as the text file does.
TEST_F(DmmLog, CsvOnAFullDiskKeepsWholeRows) {
    using dmm::test::FullDisk;
    FullDisk disk(4 * 1024, FullDisk::Method::FileSizeLimit);
    ASSERT_TRUE(disk.isValid());
    const QString file = disk.filePath("bench.csv");
    QProcess log;
    disk.limit(log);
    startLog(log, {"--out", file});
    EXPECT_EQ(endsByItself(log, 20000), 1) << "a failed write ends the run with exit 1";
    const QString err = QString::fromLocal8Bit(log.readAllStandardError());
    const QByteArray bytes = fileBytes(file);
    ASSERT_TRUE(bytes.endsWith("\r\n")) << "no torn line";
    const auto l = lines(bytes);
    EXPECT_EQ(l[0], kCsvHeader);
    for (int i = 1; i < l.size(); ++i) {
        EXPECT_EQ(l[i].count(','), 8) << l[i].toStdString();
        EXPECT_TRUE(l[i].startsWith(QByteArray::number(i) + ",")) << l[i].toStdString();
    }
    EXPECT_GT(l.size(), 20);
    EXPECT_EQ(rowsSaid(err, file), l.size() - 1) << err.toStdString();
}

// A service stop (SIGTERM) and a closed terminal (SIGHUP) end the run as Ctrl-C does.
TEST_F(DmmLog, EveryStopSignalEndsTheRunInOrder) {
    for (int signal : {SIGTERM, SIGHUP}) {
        const QString file = dir.filePath(QString::number(signal) + ".xls");
        EXPECT_EQ(runLog({"--out", file}, 600, nullptr, signal), 0) << signal;
        EXPECT_TRUE(parseRows(fileBytes(file)).problem.isEmpty()) << signal;
    }
}

TEST_F(DmmLog, StandardOutputGetsTheHeaderThenRows) {
    QByteArray out;
    ASSERT_EQ(runLog({}, 600, &out), 0);
    const auto l = lines(out);
    ASSERT_GT(l.size(), 3);
    EXPECT_EQ(l[0], kHeader);
    EXPECT_TRUE(l[1].startsWith("1\t"));
}

TEST_F(DmmLog, LimitsJudgeAndRecordLimitApply) {
    QByteArray out;
    ASSERT_EQ(runLog({"--high", "5", "--low", "-5", "--limit", "3"}, 800, &out), 0);
    const auto l = lines(out);
    ASSERT_EQ(l.size(), 4) << "the header and three rows";
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(l[i].endsWith("\tFail\r")) << l[i].toStdString();
}

// Every family of the simulated meter is logged and judged, not only the shipped one.
TEST_F(DmmLog, EveryFamilyIsRecordedAndJudged) {
    for (const char* family : {"q32", "q13", "q31"}) {
        TearDown();
        sim.setArguments({"simulate", "--pty", "--rate", "25", "--family", family});
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(5000));
        while (!sim.canReadLine()) ASSERT_TRUE(sim.waitForReadyRead(5000));
        pty = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QByteArray out;
        ASSERT_EQ(
            runLog({"--family", family, "--high", "5", "--low", "-5", "--limit", "3"}, 3000, &out),
            0)
            << family;
        const auto l = lines(out);
        ASSERT_EQ(l.size(), 4) << family << ": the header and three rows\n" << out.toStdString();
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(l[i].contains("\t12.") && l[i].endsWith("\tFail\r"))
                << family << ": " << l[i].toStdString();
    }
}

TEST_F(DmmLog, SamplingIntervalRecordsOncePerInterval) {
    QByteArray out;
    ASSERT_EQ(runLog({"--interval", "1"}, 3000, &out), 0);
    const auto l = lines(out);
    EXPECT_GE(l.size(), 2) << "at least one row";
    EXPECT_LE(l.size(), 5) << "about three rows in 3 s, not one per frame (25 a second)";
}

// The locales the judge is tried under, compiled once into the build tree with glibc's localedef
// (the `locales` package holds their sources), so the test needs no system-wide locale. Returns
// the directory for LOCPATH, or an empty text with the reason in `error`.
QString testLocales(const QStringList& names, QString* error) {
    const QString dir = QString::fromLocal8Bit(std::getenv("DMM_BINARY_DIR")) + "/test-locales";
    QDir().mkpath(dir);
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QString& name : names) {
        if (QFileInfo::exists(dir + "/" + name + "/LC_NUMERIC")) continue;
        auto p = std::make_unique<QProcess>();
        p->start("localedef", {"-i", name.section('.', 0, 0), "-f", "UTF-8", dir + "/" + name});
        running.push_back(std::move(p));
    }
    for (auto& p : running) p->waitForFinished(120000);
    for (const QString& name : names)
        if (!QFileInfo::exists(dir + "/" + name + "/LC_NUMERIC")) {
            *error = "localedef could not make " + name + " (is the package locales installed?)";
            return {};
        }
    return dir;
}

// A full disk: the row that does not fit is taken back whole, standard error says how many rows
// the file holds, and the exit code is not 0. Run on a tmpfs where one can be mounted and under a
// file size limit always.
TEST_F(DmmLog, OnAFullDiskTheFileKeepsWholeRowsAndSaysHowMany) {
    dmm::test::forEachFullDisk(64 * 1024, [&](const dmm::test::FullDisk& disk) {
        // Nearly full already: a few hundred bytes are left for the logger.
        const QString file = disk.filePath("bench.xls");
        QByteArray bytes = kHeaderLine;
        long long n = 0;
        while (bytes.size() < disk.capacity() - 600) bytes += dataRow(++n);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        QProcess log;
        disk.limit(log);
        startLog(log, {"--out", file});
        EXPECT_EQ(endsByItself(log, 20000), 1) << "a failed write ends the run with exit 1";
        const QString err = QString::fromLocal8Bit(log.readAllStandardError());
        const Rows rows = parseRows(fileBytes(file));
        EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
        EXPECT_GT(rows.numbers.size(), n) << "the logger added rows before the disk was full";
        EXPECT_TRUE(consecutive(rows.numbers));
        EXPECT_TRUE(err.contains("cannot write " + file)) << err.toStdString();
        EXPECT_EQ(rowsSaid(err, file), rows.numbers.size()) << err.toStdString();
    });
}

// A file that is not a text data file is refused before anything is written to it.
TEST_F(DmmLog, RefusesAnXmlOrForeignFileBeforeWriting) {
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<DATAPACKET Version=\"2.0\"><METADATA/><ROWDATA/></DATAPACKET>\n";
    struct Case {
        const char* name;
        std::optional<QByteArray> content; // nothing: the file does not exist
        const char* reason;
    };
    const Case cases[] = {
        {"new.xml", std::nullopt, "a name ending in .xml"},
        {"old.xml", QByteArray(kHeaderLine) + dataRow(1), "a name ending in .xml"},
        {"table.xls", xml, "XML table file"},
        {"notes.txt", "Dear diary,\r\ntoday the meter read 12 V.\r\n", "not the data file header"},
        {"binary.xls", QByteArray("\x89PNG\r\n\x1a\n", 8), "not the data file header"},
        // a CSV name holds CSV, and a text name the text file
        {"text.csv", QByteArray(kHeaderLine) + dataRow(1), "not the CSV header"},
        {"csv.txt", "\xEF\xBB\xBFno,time,function,display,unit,value,base_unit,range,judge\r\n",
         "not the data file header"},
        {"negative.xls", QByteArray(kHeaderLine) + dataRow(-5), "no record number above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        if (c.content) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.content);
        }
        QProcess log;
        startLog(log, {"--out", file});
        EXPECT_EQ(endsByItself(log, 5000), 1);
        const QString err = QString::fromLocal8Bit(log.readAllStandardError());
        EXPECT_TRUE(err.contains("refusing " + file)) << err.toStdString();
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        EXPECT_TRUE(err.contains("nothing was written")) << err.toStdString();
        if (c.content)
            EXPECT_EQ(fileBytes(file), *c.content);
        else
            EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(DmmLog, ASecondLoggerRefusesTheFileTheFirstHolds) {
    const QString file = dir.filePath("shared.xls");
    QProcess first;
    startLog(first, {"--out", file});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return fileBytes(file).count('\n') > 3; }, 5000));
    QProcess second;
    startLog(second, {"--out", file});
    EXPECT_EQ(endsByItself(second, 5000), 1);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.contains(file + " is in use by another logger")) << err.toStdString();
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);
    const Rows rows = parseRows(fileBytes(file));
    EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
    EXPECT_EQ(rows.numbers.value(0), 1);
    EXPECT_TRUE(consecutive(rows.numbers)) << "one logger's numbers, none twice";
}

// The port goes away (the meter's adapter pulled out) and comes back under the same name.
TEST_F(DmmLog, APortThatGoesAwayIsReopenedAndNumberingGoesOn) {
    const QString port = dir.filePath("meter");
    ASSERT_TRUE(QFile::link(pty, port));
    const QString file = dir.filePath("bench.xls");
    QProcess log;
    log.setProgram(dmmPath());
    log.setArguments({"log", "--port", port, "--out", file});
    log.start();
    ASSERT_TRUE(log.waitForStarted(5000));
    QString err;
    auto stderrSays = [&](const char* text) {
        log.waitForReadyRead(20);
        err += QString::fromLocal8Bit(log.readAllStandardError());
        return err.contains(text);
    };
    ASSERT_TRUE(waitUntil([&] { return fileBytes(file).count('\n') > 3; }, 5000));
    sim.terminate(); // the pseudo-terminal goes with it
    ASSERT_TRUE(sim.waitForFinished(5000));
    ASSERT_TRUE(waitUntil([&] { return stderrSays("went away"); }, 5000)) << err.toStdString();
    const qsizetype rowsWhileAway = fileBytes(file).count('\n');
    QThread::msleep(1500); // at least one attempt to open it again fails
    EXPECT_EQ(log.state(), QProcess::Running);

    QProcess back;
    back.start(dmmPath(), {"simulate", "--pty", "--rate", "25"});
    ASSERT_TRUE(back.waitForStarted(5000));
    while (!back.canReadLine()) ASSERT_TRUE(back.waitForReadyRead(5000));
    const QString pty2 = QString::fromLocal8Bit(back.readLine()).trimmed();
    ASSERT_TRUE(QFile::remove(port));
    ASSERT_TRUE(QFile::link(pty2, port));
    EXPECT_TRUE(waitUntil([&] { return stderrSays("is back"); }, 5000)) << err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return fileBytes(file).count('\n') > rowsWhileAway + 3; }, 5000));
    ::kill(static_cast<pid_t>(log.processId()), SIGINT);
    ASSERT_TRUE(log.waitForFinished(5000));
    EXPECT_EQ(log.exitCode(), 0);
    back.terminate();
    back.waitForFinished(5000);
    const Rows rows = parseRows(fileBytes(file));
    EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
    EXPECT_EQ(rows.numbers.value(0), 1);
    EXPECT_TRUE(consecutive(rows.numbers)) << "numbering goes on after the port is back";
}

// The file deleted under the logger (a cleanup job): it is made again with the rows it held and
// numbering goes on; if it cannot be (its folder went too), the run ends with exit 1 and says
// how many rows are lost.
TEST_F(DmmLog, ADeletedFileIsMadeAgainWithItsRows) {
    for (const bool folderGoes : {false, true}) {
        SCOPED_TRACE(folderGoes);
        const QString folder = dir.filePath(folderGoes ? "goes" : "stays");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + "/bench.xls";
        QProcess log;
        startLog(log, {"--out", file});
        ASSERT_TRUE(waitUntil([&] { return fileBytes(file).count('\n') > 3; }, 5000));
        const qsizetype before = fileBytes(file).count('\n');
        ASSERT_TRUE(QFile::remove(file));
        if (folderGoes) {
            ASSERT_TRUE(QDir().rmdir(folder));
            EXPECT_EQ(endsByItself(log, 5000), 1);
            const QString err = QString::fromLocal8Bit(log.readAllStandardError());
            EXPECT_TRUE(err.contains(QRegularExpression("rows? (is|are) lost")))
                << err.toStdString();
            continue;
        }
        EXPECT_TRUE(waitUntil([&] { return fileBytes(file).count('\n') > before + 5; }, 5000));
        ::kill(static_cast<pid_t>(log.processId()), SIGINT);
        ASSERT_TRUE(log.waitForFinished(5000));
        EXPECT_EQ(log.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(log.readAllStandardError());
        EXPECT_TRUE(err.contains("was deleted")) << err.toStdString();
        const Rows rows = parseRows(fileBytes(file));
        EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
        EXPECT_EQ(rows.numbers.value(0), 1);
        EXPECT_TRUE(consecutive(rows.numbers));
        EXPECT_EQ(rowsSaid(err, file), rows.numbers.size()) << err.toStdString();
    }
}

TEST_F(DmmLog, AtTheRecordLimitItSaysSoAndEndsWithTheFileComplete) {
    const QString file = dir.filePath("five.xls");
    QProcess log;
    startLog(log, {"--out", file, "--limit", "5"});
    EXPECT_EQ(endsByItself(log, 10000), 0);
    const QString err = QString::fromLocal8Bit(log.readAllStandardError());
    EXPECT_TRUE(err.contains("record limit of 5 rows is reached")) << err.toStdString();
    EXPECT_EQ(rowsSaid(err, file), 5) << err.toStdString();
    // The statistics table at the end counts the same rows.
    const qsizetype table = err.indexOf("quantity ");
    ASSERT_GE(table, 0) << err.toStdString();
    long long counted = 0;
    for (const QString& line : err.mid(table).split('\n', Qt::SkipEmptyParts).mid(1))
        counted += line.split(' ', Qt::SkipEmptyParts).value(3).toLongLong();
    EXPECT_EQ(counted, 5) << err.toStdString();
    const Rows rows = parseRows(fileBytes(file));
    EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
    EXPECT_EQ(rows.numbers, (QList<long long>{1, 2, 3, 4, 5}));
}

// Numbering goes on after the largest record number, never wrapping: after 2147483647 recording
// stops as at the record limit.
TEST_F(DmmLog, RecordNumbersStopAtTheLargest) {
    struct Case {
        QList<long long> held;  // the existing file's record numbers
        QList<long long> added; // the rows dmm log appends
    };
    for (const Case& c : {Case{{2147483645}, {2147483646, 2147483647}}, Case{{2147483647}, {}},
                          Case{{2147483646, -5}, {2147483647}}}) {
        SCOPED_TRACE(c.held.front());
        const QString file = dir.filePath(QString::number(c.held.front()) + ".xls");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kHeaderLine);
            for (long long no : c.held) f.write(dataRow(no));
        }
        QProcess log;
        startLog(log, {"--out", file});
        EXPECT_EQ(endsByItself(log, 10000), 0);
        const QString err = QString::fromLocal8Bit(log.readAllStandardError());
        EXPECT_TRUE(err.contains("2147483647, the largest")) << err.toStdString();
        const Rows rows = parseRows(fileBytes(file));
        EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
        EXPECT_EQ(rows.numbers, c.held + c.added);
    }
}

// A disk that reports a write error only when the data is synced, or when the file is closed: the
// run ends with exit 1 and says so, instead of calling the file complete.
TEST_F(DmmLog, AFailedSyncOrCloseIsReported) {
    const QString file = QFileInfo(dir.path()).canonicalFilePath() + "/late.xls";
    for (const char* call : {"fdatasync", "close"}) {
        SCOPED_TRACE(call);
        QFile::remove(file);
        QProcess log;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", DMM_FAIL_IO_LIBRARY);
        env.insert("DMM_FAIL_CALL", call);
        env.insert("DMM_FAIL_PATH", file);
        log.setProcessEnvironment(env);
        startLog(log, {"--out", file, "--limit", "3"});
        EXPECT_EQ(endsByItself(log, 10000), 1);
        const QString err = QString::fromLocal8Bit(log.readAllStandardError());
        const QString said = QStringLiteral("cannot %1 %2: Input/output error")
                                 .arg(QLatin1String(call) == "close" ? "close" : "sync", file);
        EXPECT_TRUE(err.contains(said)) << err.toStdString();
    }
}

// The judge gives the same verdicts whatever the locale: the limits are given as "12.05" and the
// values carry the locale's decimal separator (',' in German and French, U+066B in Arabic and
// Persian), which is not Latin-1.
TEST_F(DmmLog, VerdictsAreTheSameUnderEveryLocale) {
    const QStringList generated = {"de_DE.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8", "fa_IR.UTF-8"};
    QString error;
    const QString locpath = testLocales(generated, &error);
    ASSERT_FALSE(locpath.isEmpty()) << error.toStdString();
    struct Limits {
        const char* high;
        const char* low;
    };
    // The meter wanders about 12.1 to 12.8 V: within the first limits every reading passes; above
    // the second by less than one volt, every reading fails (a judge that read 12.05 as 12, and
    // 12.3 as 12, would pass them).
    const Limits limits[] = {{"12.9", "11.5"}, {"12.05", "-1"}};
    const QRegularExpression number("^(-?\\d+)(\\D+)(\\d+)$");
    for (const QString& locale : QStringList{"C"} + generated) {
        for (const Limits& l : limits) {
            SCOPED_TRACE((locale + " " + l.low + ".." + l.high).toStdString());
            QProcess log;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LOCPATH", locpath);
            env.insert("LC_ALL", locale);
            log.setProcessEnvironment(env);
            startLog(log, {"--limit", "8", "--high", l.high, "--low", l.low});
            ASSERT_EQ(endsByItself(log, 10000), 0);
            const Rows rows = parseRows(log.readAllStandardOutput());
            ASSERT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
            ASSERT_EQ(rows.numbers.size(), 8);
            for (qsizetype i = 0; i < rows.values.size(); ++i) {
                const auto m = number.match(QString::fromUtf8(rows.values[i]));
                ASSERT_TRUE(m.hasMatch()) << rows.values[i].toStdString();
                if (locale != "C") {
                    EXPECT_NE(m.captured(2), ".") << "the locale is in use";
                }
                const double v = (m.captured(1) + "." + m.captured(3)).toDouble();
                const bool pass = std::atof(l.low) <= v && v <= std::atof(l.high);
                EXPECT_EQ(rows.verdicts[i], pass ? "pass" : "Fail") << rows.values[i].toStdString();
            }
        }
    }
}

// A supply switched on (the simulated meter's "switch-on" script: a creep below 0.15 V, then 1.5 V,
// 5 V and 12 V): the rows are the 5 readings before the crossing of 1 V, the crossing reading and
// those after it, 10 from the crossing on; then the run ends as at the record limit.
TEST_F(DmmLog, ARiseThroughTheThresholdRecordsTheReadingsBeforeItThenStops) {
    sim.terminate();
    sim.waitForFinished(5000);
    sim.setArguments({"simulate", "--pty", "--rate", "25", "--script", "switch-on"});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(5000));
    while (!sim.canReadLine()) ASSERT_TRUE(sim.waitForReadyRead(5000));
    pty = QString::fromLocal8Bit(sim.readLine()).trimmed();
    const QString file = dir.filePath("switch-on.xls");
    QProcess log;
    startLog(log, {"--out", file, "--start-when", "rises above 1 V", "--pretrigger", "5",
                   "--stop-after", "10"});
    EXPECT_EQ(endsByItself(log, 60000), 0);
    const QString err = QString::fromLocal8Bit(log.readAllStandardError());
    EXPECT_TRUE(err.contains("waiting for a reading that rises above 1 V")) << err.toStdString();
    EXPECT_TRUE(err.contains("stopped after 10 readings; recording stops")) << err.toStdString();
    EXPECT_EQ(rowsSaid(err, file), 15) << err.toStdString();
    const Rows rows = parseRows(fileBytes(file));
    EXPECT_TRUE(rows.problem.isEmpty()) << rows.problem.toStdString();
    QList<long long> numbers;
    QList<double> values;
    for (qsizetype i = 0; i < rows.values.size(); ++i) {
        numbers << i + 1;
        values << rows.values[i].toDouble();
    }
    EXPECT_EQ(rows.numbers, numbers);
    EXPECT_EQ(values, (QList<double>{0.145, 0.146, 0.147, 0.148, 0.149, 1.5, 5, 12, 12, 12, 12, 12,
                                     12, 12, 12}));
}

TEST(DmmLogArguments, BadArgumentsExitWithTwo) {
    if (!QFile::exists(dmmPath())) GTEST_SKIP() << "dmm is not built";
    const QList<QStringList> cases = {
        {"log"},
        {"log", "--port"},
        {"log", "--port", "COM1", "--interval", "0"},
        {"log", "--port", "COM1", "--limit", "x"},
        {"log", "--port", "COM1", "--high", "abc"},
        {"log", "--port", "COM1", "--bogus"},
        {"log", "--port", "COM1", "--mqtt", "http://broker/lab"},
        {"log", "--port", "COM1", "--mqtt", "mqtt://broker"},
        {"log", "--port", "COM1", "--mqtt", "mqtt://user:s3cr3t@broker/lab"},
        {"log", "--port", "COM1", "--mqtt", "mqtt://broker/lab", "--mqtt-cafile", "ca.crt"},
        {"log", "--port", "COM1", "--mqtt-cafile", "ca.crt"},
        {"log", "--port", "COM1", "--start-at", "25:00"},
        {"log", "--port", "COM1", "--start-after", "10"},
        {"log", "--port", "COM1", "--start-when", "rises above 1"},
        {"log", "--port", "COM1", "--start-at", "22:00", "--start-after", "10m"},
        {"log", "--port", "COM1", "--pretrigger", "10001"},
        {"log", "--port", "COM1", "--stop-after", "0"},
        {"log", "--port", "COM1", "--stop-at", "6"},
    };
    for (const auto& args : cases) {
        QProcess p;
        p.start(dmmPath(), args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().contains("s3cr3t")) << "the password is masked";
    }
}

// Bytes that are not UTF-8 would reach the broker changed (as U+FFFD): they are refused.
TEST(DmmLogArguments, AnArgumentThatIsNotUtf8IsRefused) {
    if (!QFile::exists(dmmPath())) GTEST_SKIP() << "dmm is not built";
    const char* script =
        R"sh(exec "$0" log --port /dev/null/x --mqtt "$(printf 'mqtt://b/a\377')")sh";
    QProcess p;
    p.start("sh", {"-c", script, dmmPath()});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("not valid UTF-8"));
}

// Nothing is left behind: the output file this run would have made is not there.
TEST(DmmLogArguments, APortThatCannotBeOpenedIsReported) {
    if (!QFile::exists(dmmPath())) GTEST_SKIP() << "dmm is not built";
    QTemporaryDir dir;
    QProcess p;
    p.start(dmmPath(), {"log", "--port", "/dev/does-not-exist", "--out", dir.filePath("new.xls")});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("cannot open"));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.xls")));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
