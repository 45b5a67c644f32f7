// The record codec against records in the layout of the files on users' disks.
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/records.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

using namespace ovalis;
using Kind = RecordField::Kind;

TEST(RecordReader, ReadsAStoredRecordFieldByField) {
    // Quoted and plain fields, blanks around them, Booleans, an empty value
    // between commas, an empty string, CR LF.
    RecordReader r(QStringLiteral("\"Night rain\", 12 ,-3.5,#TRUE#,#FALSE#,,\"\",7\r\n"));
    const QList<RecordField> f = r.read(8);
    EXPECT_EQ(f[0].kind(), Kind::Quoted);
    EXPECT_EQ(f[0].toString(), "Night rain");
    EXPECT_EQ(f[1].toInt16(), 12);
    EXPECT_DOUBLE_EQ(f[2].toDouble(), -3.5);
    EXPECT_TRUE(f[3].toBool());
    EXPECT_FALSE(f[4].toBool());
    EXPECT_EQ(f[3].toString(), "True");
    EXPECT_EQ(f[3].toInt16(), -1);
    EXPECT_EQ(f[5].kind(), Kind::Empty);
    EXPECT_EQ(f[5].toInt32(), 0);
    EXPECT_EQ(f[6].kind(), Kind::Quoted);
    EXPECT_EQ(f[6].toString(), "");
    EXPECT_EQ(f[7].toInt32(), 7);
    EXPECT_TRUE(r.atEnd());
}

TEST(RecordReader, LineEndsEndFieldsAndReadingGoesOnIntoTheNextLine) {
    for (const char* text : {"1,2\r\n3,\"a\"\r\n", "1,2\n3,\"a\"\n", "1,2\n3,\"a\""}) {
        SCOPED_TRACE(text);
        RecordReader r(QString::fromLatin1(text));
        EXPECT_EQ(r.readInt16(), 1);
        EXPECT_EQ(r.readInt16(), 2);
        EXPECT_EQ(r.readInt16(), 3);
        EXPECT_EQ(r.readString(), "a");
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(RecordReader, ARecordShortOfFieldsIsAnErrorTheCallerCatches) {
    RecordReader r(QStringLiteral("1,2,3\r\n"));
    try {
        r.read(4);
        FAIL() << "reading past the end must throw";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::InputPastEnd);
    }
}

TEST(RecordReader, ConversionsFailLikeTypedVariables) {
    RecordReader r(QStringLiteral("abc,40000,2.5,3.5,\"12\",yes\r\n"));
    const QList<RecordField> f = r.read(6);
    EXPECT_THROW(f[0].toInt16(), Error); // not a number
    EXPECT_THROW(f[1].toInt16(), Error); // past 16 bits
    EXPECT_EQ(f[1].toInt32(), 40000);
    EXPECT_EQ(f[2].toInt16(), 2); // halves to even
    EXPECT_EQ(f[3].toInt16(), 4);
    EXPECT_EQ(f[4].toInt16(), 12); // a quoted number still converts
    EXPECT_THROW(f[5].toBool(), Error);
    // Numbers as the stored records hold them.
    RecordReader n(QStringLiteral(".5,-1E-05,1.5E+10\r\n"));
    EXPECT_DOUBLE_EQ(n.readDouble(), 0.5);
    EXPECT_DOUBLE_EQ(n.readDouble(), -1e-5);
    EXPECT_DOUBLE_EQ(n.readDouble(), 1.5e10);
}

TEST(RecordReader, NotANumberAndInfinityAreDamage) {
    RecordReader r(QStringLiteral("nan,inf,-inf,\"NaN\",1e999,Infinity\r\n"));
    for (const RecordField& field : r.read(6)) {
        EXPECT_THROW(field.toDouble(), Error) << field.raw().toStdString();
        EXPECT_THROW(field.toInt16(), Error) << field.raw().toStdString();
        EXPECT_THROW(field.toBool(), Error) << field.raw().toStdString();
    }
}

TEST(RecordCodec, TextOfSeveralLinesRunsToItsClosingQuote) {
    // A note as a record stores it: the line breaks inside the quotes as they
    // are, with more fields and a further record after it.
    const QString note = QStringLiteral("first line\r\nsecond, with a comma\r\n\r\n\"quoted\" fourth");
    RecordWriter w;
    w.text(QStringLiteral("before")).text(note).number(7).endRecord();
    w.number(8).endRecord();
    RecordReader r(w.text());
    EXPECT_EQ(r.readString(), "before");
    EXPECT_EQ(r.readString(), note);
    EXPECT_EQ(r.readInt16(), 7);
    EXPECT_EQ(r.readInt16(), 8);
    EXPECT_TRUE(r.atEnd());
    // LF alone inside the quotes, too.
    RecordReader lf(QStringLiteral("\"a\nb\",1\n"));
    EXPECT_EQ(lf.readString(), "a\nb");
    EXPECT_EQ(lf.readInt16(), 1);
}

TEST(RecordReader, AFileFarLargerThanAnyRecordIsRefusedUnread) {
    test::TestProgram t;
    QByteArray big("1,2,3\r\n");
    big.append(QByteArray(RecordReader::kMaxFileBytes, ' '));
    const QString path = t.writeFile(QStringLiteral("main.tmp"), big);
    try {
        RecordReader::open(path);
        FAIL() << "a file over the limit was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
        EXPECT_TRUE(e.message().contains(QStringLiteral("damaged")));
    }
    big.truncate(RecordReader::kMaxFileBytes);
    t.writeFile(QStringLiteral("main.tmp"), big);
    EXPECT_EQ(RecordReader::open(path).readInt16(), 1); // up to the limit it reads
}

TEST(RecordCodec, QuoteInsideAStringRoundTrips) {
    RecordWriter w;
    w.text(QStringLiteral("say \"hi\", then go")).number(5).endRecord();
    EXPECT_EQ(w.text(), "\"say \"\"hi\"\", then go\",5\r\n");
    RecordReader r(w.text());
    EXPECT_EQ(r.readString(), "say \"hi\", then go");
    EXPECT_EQ(r.readInt16(), 5);
}

TEST(RecordReader, BareQuoteFromOldFilesStaysInTheString) {
    // An old file holds the quote bare; the record is recovered as long as
    // the inner quote is not followed by a comma.
    RecordReader r(QStringLiteral("\"say \"hi\" now\",5\r\n"));
    EXPECT_EQ(r.readString(), "say \"hi\" now");
    EXPECT_EQ(r.readInt16(), 5);
}

TEST(RecordCodec, WriterProducesTheStoredLayout) {
    RecordWriter w;
    w.number(1).text(QStringLiteral("x")).boolean(true).boolean(false).empty().number(0.25).endRecord();
    w.number(-2).endRecord();
    w.line(QStringLiteral("plain line, as is"));
    EXPECT_EQ(w.text(), "1,\"x\",#TRUE#,#FALSE#,,0.25\r\n-2\r\nplain line, as is\r\n");
}

TEST(RecordReader, LineInputKeepsBlanksAndMixesWithFields) {
    RecordReader r(QStringLiteral("  padded line  \r\n4,5\r\n"));
    EXPECT_EQ(r.readLine(), "  padded line  ");
    EXPECT_EQ(r.readInt16(), 4);
    EXPECT_EQ(r.readLine(), "5");
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.readLine(), Error);
}

TEST(RecordReader, DecodesUtf8AndFallsBackToWindows1252PerByte) {
    // "Café" as Windows-1252 (0xE9), an en dash 0x96, and a UTF-8 "ü" in the same file.
    const QByteArray bytes = QByteArray("\"Caf\xE9\",\"a\x96z\",\"\xC3\xBC\"\r\n");
    RecordReader r = RecordReader::fromBytes(bytes);
    EXPECT_EQ(r.readString(), QString::fromUtf8("Café"));
    EXPECT_EQ(r.readString(), QString::fromUtf8("a–z"));
    EXPECT_EQ(r.readString(), QString::fromUtf8("ü"));
}

TEST(RecordReader, OnlyALeadingByteOrderMarkIsDropped) {
    // U+FEFF elsewhere is text the user typed (or pasted) and stays.
    RecordReader r = RecordReader::fromBytes(QByteArray("\xEF\xBB\xBF\"a\xEF\xBB\xBF"
                                                        "b\",\"\xEF\xBB\xBF\"\r\n"));
    EXPECT_EQ(r.readString(), QString::fromUtf8("a\uFEFFb"));
    EXPECT_EQ(r.readString(), QString(QChar(0xFEFF)));
    // Characters past the 16-bit range come through whole.
    EXPECT_EQ(RecordReader::fromBytes(QByteArray("\"\xF0\x9F\x8C\xA7\"")).readString(),
              QString::fromUtf8("\U0001F327"));
}

TEST(RecordCodec, SavedRecordReadsBackFromDisk) {
    test::TestProgram t;
    const QString path = t.program().path(QStringLiteral("config\\scenarios\\Night1.scs"));
    RecordWriter w;
    w.text(QString::fromUtf8("Wald, Nacht \"ü\"")).number(255).boolean(true).endRecord();
    w.save(path);
    EXPECT_EQ(t.readFile(QStringLiteral("config/scenarios/Night1.scs")),
              QByteArray("\"Wald, Nacht \"\"\xC3\xBC\"\"\",255,#TRUE#\r\n"));
    RecordReader r = RecordReader::open(path);
    EXPECT_EQ(r.readString(), QString::fromUtf8("Wald, Nacht \"ü\""));
    EXPECT_EQ(r.readInt16(), 255);
    EXPECT_TRUE(r.readBool());
    EXPECT_THROW(RecordReader::open(t.program().path(QStringLiteral("missing.ini"))), Error);
}

TEST(LineList, OneValuePerLineCommasIncludedEmptyLinesSkipped) {
    test::TestProgram t;
    const QString path = t.writeFile(QStringLiteral("mp3.tmp"),
                                     "\r\n/music/a.mp3\r\n/music/Hello, World.mp3\n\r\n\r /x\r\r\n\n");
    EXPECT_EQ(readLineList(path), QStringList({"/music/a.mp3", "/music/Hello, World.mp3", " /x"}));
    writeLineList(path, {"one", "two, three"});
    EXPECT_EQ(t.readFile(QStringLiteral("mp3.tmp")), QByteArray("one\r\ntwo, three\r\n"));
    EXPECT_EQ(readLineList(path), QStringList({"one", "two, three"}));
}
