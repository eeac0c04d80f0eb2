// Writes the seed corpus of every fuzz target with the project's own encoders:
//   tavrin_fuzz_seeds fuzz/corpus
// Files are named after what they hold; running it again rewrites the same files.

#include "files/FileCatalog.h"
#include "link/clipboard/ClipboardMessage.h"
#include "link/cube/MacCubeMessage.h"
#include "link/cube/TrialRecords.h"
#include "link/pairing/ShareRoute.h"
#include "link/presence/PreviewMessage.h"
#include "link/protocol/FileMessage.h"
#include "link/protocol/WebPushSetup.h"
#include "link/transfer/FileHeader.h"
#include "pairing/CubeRecords.h"
#include "pairing/PreviewConnection.h"
#include "pairing/ProofFixture.h"
#include "photos/CameraDraftDisk.h"
#include "photos/RecentPhotoDisk.h"
#include "platform/coding/Json.h"
#include "platform/dnssd/Txt.h"
#include "platform/images/ImageBytes.h"
#include "platform/plist/Codec.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <initializer_list>

using namespace tavrin;
using namespace tavrin::link;

namespace {

// One fixed id stands wherever a seed needs one, since a fresh random id would change the seed
// files on every run.
const QUuid kID = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"));

// Writes each seed to root/target/name. A failed write is remembered rather than ending the run,
// so the remaining seeds are still written and main can report the failure through its exit
// status.
class Corpus {
public:
    explicit Corpus(QString root) : root_(std::move(root)) {}

    // Creates the target's folder on first use, with any missing parents. The result of mkpath is
    // not looked at, because without the folder the open that follows fails. WriteOnly empties an
    // existing file, so a seed that became shorter leaves no tail of its old bytes.
    void add(const QString& target, const QString& name, const QByteArray& bytes) {
        QDir().mkpath(root_ + u'/' + target);
        QFile file(root_ + u'/' + target + u'/' + name);
        // The open has to come first: the write runs just when it succeeded. A write that took
        // fewer bytes than given counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            failed_ = true;
        }
    }
    bool failed() const { return failed_; }

private:
    QString root_;
    bool failed_ = false;
};

// Makes a one-byte array. The cast keeps the low eight bits, so a caller has to stay within 0 to
// 255: 300 would silently become 44.
QByteArray byte(int value) {
    return QByteArray(1, static_cast<char>(value));
}

// What a link-frames input sends: each piece behind a pause byte (none) and its length byte.
QByteArray peerSends(std::initializer_list<QByteArray> frames) {
    QByteArray pieces;
    for (const QByteArray& frame : frames) {
        // The length must fit one byte, so a longer frame is cut up: 300 bytes become 0, 255 and
        // the first 255 bytes, then 0, 45 and the other 45. The link under test therefore has to
        // join a long frame again. An empty frame adds nothing.
        for (qsizetype at = 0; at < frame.size(); at += 255) {
            const QByteArray piece = frame.mid(at, 255);
            pieces += byte(0) + byte(static_cast<int>(piece.size())) + piece;
        }
    }
    return pieces;
}

// Copies the double's bits into an integer and stores that with its highest byte first, so the
// result is the same on any byte order: 12.5 gives 40 29 and six zero bytes. No rounding or
// conversion of the value takes place.
QByteArray bigEndianDouble(double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToBigEndian(bits, bytes.data());
    return bytes;
}

// Builds the type byte 1, a two-byte length and the header's JSON. The JSON must stay below 65536
// bytes, or the cast would cut the length and the reader would lose its place. The encoder's
// result is used without a check, so the header has to be one it accepts.
QByteArray fileHeaderFrame(const FileHeader& header) {
    const QByteArray json = *encodeFileHeader(header);
    return byte(1) + bigEndian16(static_cast<std::uint16_t>(json.size())) + json;
}

void addPlists(Corpus& corpus) {
    // Gathers the value kinds in one tree, with the edges of some: a negative integer, an unsigned
    // one too large for a signed 64-bit integer, data that starts with a zero byte (hence its
    // explicit length of 3) and a character that takes two UTF-16 units.
    const plist::Value nested(plist::Dictionary{
        {QStringLiteral("name"), plist::Value(QStringLiteral("Zo\u00EB \U0001F600"))},
        {QStringLiteral("size"), plist::Value(std::int64_t{-5})},
        {QStringLiteral("big"), plist::Value(std::uint64_t{0xFFFFFFFFFFFFFFFF})},
        {QStringLiteral("data"), plist::Value(QByteArray("\x00\x01\x02", 3))},
        {QStringLiteral("when"), plist::Value(plist::Date{12345.5})},
        {QStringLiteral("list"), plist::Value(plist::Array{plist::Value(true), plist::Value(0.25)})},
    });
    corpus.add(QStringLiteral("plist"), QStringLiteral("dictionary.bplist"), plist::encodeBinary(nested));
    corpus.add(QStringLiteral("plist"), QStringLiteral("string.bplist"),
               plist::encodeBinary(plist::Value(QStringLiteral("text"))));
    // The XML form is spelled out by hand, while the two binary seeds come from encodeBinary. It
    // is kept well formed, with arrays, numbers, a date and base64 data inside one dictionary.
    corpus.add(QStringLiteral("plist"), QStringLiteral("dictionary.xml"),
               QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>a</key><array><integer>1</integer><real>2.5</real><true/></array>"
                                 "<key>d</key><date>2001-01-01T00:00:00Z</date><key>b</key><data>AAE=</data>"
                                 "</dict></plist>"));
}

void addJson(Corpus& corpus) {
    coding::Object object;
    // The quote and the line break cannot stand as they are inside a JSON string, so the writer
    // has to escape them and the reader has to undo that.
    object.insert(QStringLiteral("name"), coding::Value(QStringLiteral("Zo\u00EB \"\U0001F600\"\n")));
    // Numbers that a careless conversion would change: -0.0 has a sign to lose, 2^60 lies beyond
    // 2^53, from where a double no longer holds every integer, and 1e300 fits no 64-bit integer.
    object.insert(QStringLiteral("numbers"),
                  coding::Value(coding::Array{coding::Value(-0.0), coding::Value(std::int64_t{1} << 60),
                                              coding::Value(1e300), coding::Value(nullptr)}));
    corpus.add(QStringLiteral("json"), QStringLiteral("object.json"), *coding::toJson(coding::Value(object)));
    corpus.add(QStringLiteral("json"), QStringLiteral("escapes.json"),
               QByteArrayLiteral(R"(["\u00e9\ud83d\ude00\/", 1.5e-7, true, false, {}])"));
}

void addLinkMessages(Corpus& corpus) {
    // The number in each seed's name is also its first byte, the index of the check in the link
    // message target's table. When that table is reordered, these bytes have to follow, or a seed
    // reaches a decoder for another message.
    const QString target = QStringLiteral("link_messages");
    corpus.add(target, QStringLiteral("0-file-header"),
               byte(0) +
                   *encodeFileHeader(FileHeader{QStringLiteral("IMG_0001.HEIC"), 4096, kID, false, kID}));
    corpus.add(target, QStringLiteral("1-clipboard-request"),
               byte(1) + *encodeClipboardMessage(ClipboardMessage::request(kID)));
    corpus.add(target, QStringLiteral("1-clipboard-receipt"),
               byte(1) + *encodeClipboardMessage(ClipboardMessage::receipt(kID, true)));
    corpus.add(target, QStringLiteral("2-web-push"),
               byte(2) + *encodeWebPushSetup(WebPushSetup::registration(kID, QByteArray("endpoint"))));
    corpus.add(target, QStringLiteral("3-preview-clock"),
               byte(3) + *encodePreviewMessage(PreviewMessage::clockReply(10.5, 11.25)));
    corpus.add(target, QStringLiteral("3-preview-clear"),
               byte(3) + *encodePreviewMessage(PreviewMessage::clear(kID)));
    corpus.add(target, QStringLiteral("4-trial-motion"),
               byte(4) + *encodeTrialMessage(trial::Motion{kID, 128, TrialEdgePose::of(0.5, 0.25)}));
    // A fresh cube with a fixed id, so that every run writes the same bytes.
    PhoneTrial trial = PhoneTrial::freshCubePairing();
    // The factory gives each cube an id of its own; this replaces it before the cube is encoded.
    trial.id = kID;
    corpus.add(target, QStringLiteral("5-phone-trial"), byte(5) + *encodePhoneTrial(trial));
    corpus.add(target, QStringLiteral("6-share-route"),
               byte(6) + *encodeShareRoute(ShareRoute{QStringLiteral("tavrin-vask-0123"),
                                                      QStringLiteral("fe80::1"), 50123, 7.5e8}));
    corpus.add(target, QStringLiteral("7-cube-offer"),
               byte(7) + *encodeMacCubeMessage(cube::Offer{200, TrialEdgePose::of(0.75, 0.5)}));
    corpus.add(target, QStringLiteral("8-cube-hello"),
               byte(8) + *encodeMacCubeHello(MacCubeHello{kID, kID, QByteArray(32, 'k')}));
    // The apostrophe is the three-byte character U+2019. The target compares the accepted name's
    // UTF-8 with these bytes, so a name that is altered on the way in shows up here.
    corpus.add(target, QStringLiteral("9-display-name"), byte(9) + QByteArray("Ana\xE2\x80\x99s phone"));
}

// Joins the entries as a DNS TXT record stores them, each behind a byte with its length: an entry
// of 10 bytes becomes 0A and then those 10. An entry may have at most 255 bytes, as a longer one
// would wrap its length byte and shift all that follows.
QByteArray txtWire(const dnssd::TxtRecord& txt) {
    QByteArray wire;
    for (const QByteArray& entry : dnssd::txtEntries(txt)) {
        wire += byte(static_cast<int>(entry.size())) + entry;
    }
    return wire;
}

void addTxtRecords(Corpus& corpus) {
    corpus.add(QStringLiteral("txt_record"), QStringLiteral("phone-peer"),
               txtWire({{QStringLiteral("kind"), QStringLiteral("phone")},
                        {QStringLiteral("port"), QStringLiteral("50123")},
                        {QStringLiteral("name"), QStringLiteral("Zo\u00EB")},
                        {QStringLiteral("preview"), QString()}}));
    // A fuller record than the one above. The id is written in its 36-character form without
    // braces, and the 32 key bytes become 44 base64 characters, so both fit easily in one entry.
    corpus.add(QStringLiteral("txt_record"), QStringLiteral("cube-desktop"),
               txtWire({{QStringLiteral("kind"), QStringLiteral("mac")},
                        {QStringLiteral("v"), QStringLiteral("1")},
                        {QStringLiteral("preview"), QStringLiteral("1")},
                        {QStringLiteral("instance"), kID.toString(QUuid::WithoutBraces)},
                        {QStringLiteral("key"), QString::fromLatin1(QByteArray(32, 'k').toBase64())},
                        {QStringLiteral("name"), QStringLiteral("Studio Mac")},
                        {QStringLiteral("port"), QStringLiteral("50124")}}));
}

void addCubeRecords(Corpus& corpus) {
    using namespace tavrin::pairing;
    // The first byte of each seed, repeated in its name, says which record follows: 0 presence, 1
    // offer, 2 pull.
    const QString target = QStringLiteral("cube_records");
    const testing::ProofPair keys;
    const QUuid offering = QUuid::fromString(QStringLiteral("2C3D4E5F-6071-4283-94A5-B6C7D8E9FA0B"));
    const QUuid targetId = QUuid::fromString(QStringLiteral("1B2C3D4E-5F60-4172-8394-A5B6C7D8E9FA"));
    // One copy has 24 bytes in UTF-8, so the name has 96, with characters of two, three and four
    // bytes among them. The thumb and its skin tone are two code points of four bytes each that
    // show as one sign, which gives any shortening of the name many wrong places to cut.
    const QString longName = QStringLiteral("Zo\u00EB\u2019s \U0001F44D\U0001F3FD phone ").repeated(4);
    corpus.add(target, QStringLiteral("0-presence"),
               byte(0) + txtWire(presenceRecord(offering, longName, keys.offer.publicKeyRaw(), 50123)));
    OfferAdvert advert;
    advert.key = keys.offer.publicKeyRaw();
    advert.targetKey = keys.target.publicKeyRaw();
    advert.height = 0.4;
    advert.pull = 0.7;
    advert.pose = link::TavrinFilePreview::Pose{0.4, 0.5, 180, 1.1487179487179486, -3.5};
    advert.port = 50124;
    // The two times belong together: the deadline lies 30 seconds after the moment of parking.
    advert.parkedAtUnix = 1.7e9;
    advert.deadlineUnix = 1.7e9 + 30;
    corpus.add(target, QStringLiteral("1-offer"), byte(1) + txtWire(offerRecord(offering, longName, advert)));
    // The same advert is encoded a second time with just the reason for its end added, so the two
    // offer seeds differ in that alone.
    advert.ended = DepartureReason::Declined;
    corpus.add(target, QStringLiteral("1-offer-ended"), byte(1) + txtWire(offerRecord(offering, longName, advert)));
    const QByteArray nonce = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaab");
    // The port 50125 goes into the record and into the request made for it. Change both together,
    // since the request is made for that one nonce and port.
    corpus.add(target, QStringLiteral("2-pull"),
               byte(2) + txtWire(pullRecord(targetId, QStringLiteral("Ana"), keys.offer.publicKeyRaw(),
                                            keys.target.publicKeyRaw(), 50125,
                                            keys.receiving().reverseRequest(nonce, 50125))));
}

void addPairingProofs(Corpus& corpus) {
    using namespace tavrin::pairing;
    // The first byte picks what is checked, and the bytes behind it are what the checking side
    // already knows (a close time, a port, a challenge), followed by what the other phone sent.
    // The known part must match what the proof was made for, or the seed merely shows a refusal.
    const QString target = QStringLiteral("pairing_proof");
    const PairingProof proof = testing::ProofPair().giving();
    corpus.add(target, QStringLiteral("0-reply-port"), byte(0) + proof.listenerReply(50123));
    // A reply without a port is the other phone's refusal, made with the same keys as the
    // accepting one.
    corpus.add(target, QStringLiteral("0-reply-rejected"), byte(0) + proof.listenerReply(std::nullopt));
    // Choice, message (ready, finish, finished), dated, the expected close time, then the frame.
    const double closeAt = 788000000.5;
    // closeAt is written twice, once as the time the reader expects and once inside the frame, and
    // the two have to agree. Its half second keeps a fraction in play.
    corpus.add(target, QStringLiteral("1-finish"),
               byte(1) + byte(1) + byte(1) + timestampPayload(closeAt) +
                   proof.confirmationFrame(PairingMessage::Finish, closeAt));
    // The counterpart without a date: the third byte is 0 and both the expected time and the frame
    // are made from no value.
    corpus.add(target, QStringLiteral("1-ready-undated"),
               byte(1) + byte(0) + byte(0) + timestampPayload(std::nullopt) +
                   proof.confirmationFrame(PairingMessage::Ready, std::nullopt));
    const QByteArray nonce = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaab");
    // The port stands in front of the request as two bytes, 50123 being C3 CB, and is the same one
    // the request was made for.
    corpus.add(target, QStringLiteral("2-reverse-request"),
               byte(2) + bigEndian16(50123) + proof.reverseRequest(nonce, 50123));
    // Message (claim, decline, pull, confirmed pull), the connection's challenge, then the tag.
    const QByteArray challenge = QByteArray::fromHex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
    // The tag is bound to the challenge that precedes it in the seed, so changing a byte of either
    // one makes them disagree.
    corpus.add(target, QStringLiteral("3-bound-pull"),
               byte(3) + byte(2) + challenge + proof.boundTo(challenge).token(PairingMessage::Pull));
}

void addHeldPreviews(Corpus& corpus) {
    using namespace tavrin::pairing;
    const QString target = QStringLiteral("held_preview");
    // The sample is encoded from one set of values and serves both seeds, alone in the first and
    // three times over in the second.
    const HeldPreview held{QByteArray(32, 'k'), 0.5, {128, 10}, 0.25, 120.37, 12.34};
    corpus.add(target, QStringLiteral("0-sample"), byte(0) + encodePreviewSample(held));
    // In a stream: two samples in sequence, then one sent again.
    const QByteArray plain = encodePreviewSample(held);
    // The first 1 picks the stream. After it each sample has a byte of its own in front, 1 for the
    // next in sequence and 2 for a repeat; the sample bytes are identical, so that byte is all
    // that tells them apart.
    corpus.add(target, QStringLiteral("1-stream"), byte(1) + byte(1) + plain + byte(1) + plain + byte(2) + plain);
}

void addHandedUrls(Corpus& corpus) {
    // The two long seeds at the end are long at different moments. 3000 times the letter é is 6000
    // bytes of UTF-8 and 18000 characters once percent-encoded, while 3000 times %61 is 9000
    // characters that shrink to 3000 when read.
    const QString target = QStringLiteral("handed_url");
    // 4096 bytes become 5462 characters without padding: 1365 groups of four, then two for the
    // last byte. The value FB repeated gives the characters -_v7 over and over, so the two signs
    // that set the URL alphabet apart from plain base64 both occur.
    const QByteArray registration =
        QByteArray(4096, '\xFB').toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    corpus.add(target, QStringLiteral("0-notifications"),
               byte(0) + QByteArray("tavrin-vask://notifications#") + registration);
    corpus.add(target, QStringLiteral("1-notifications-line"),
               byte(1) + QByteArray("tavrin-vask://notifications#eyJhIjoxfQ"));
    // The name mixes a letter that is not ASCII and stands unescaped with an emoji written as
    // percent escapes; a query item and a fragment follow it.
    corpus.add(target, QStringLiteral("0-open-file"),
               byte(0) + QStringLiteral("tavrin-vask://open?name=Zo\u00EB%20%F0%9F%98%80&x=1#top").toUtf8());
    // Nothing but the choice byte, so the reader gets an empty text.
    corpus.add(target, QStringLiteral("1-empty"), byte(1));
    // Short as text, longer than a hand-over line once encoded.
    corpus.add(target, QStringLiteral("0-non-ascii-long"),
               byte(0) + (QStringLiteral("tavrin-vask://open?name=") + QString(3000, QChar(0x00E9))).toUtf8());
    // Longer than a hand-over line, though short once its escapes are read.
    corpus.add(target, QStringLiteral("1-escaped-long-line"),
               byte(1) + QByteArray("tavrin-vask://open?name=") + QByteArray("%61").repeated(3000));
}

void addShareItems(Corpus& corpus) {
    const QString target = QStringLiteral("share_items");
    // The name starts with a space and dots, holds both kinds of slash, a colon and a control
    // character, and ends in a dot and a space. Its middle alone is 70 times 7 bytes, 490 in all,
    // more than the 255 bytes common file systems allow for a name.
    corpus.add(target, QStringLiteral("0-long-name"),
               byte(0) + (QStringLiteral(" ..a/b\\c:d\u0007 ") + QStringLiteral("\u0A0A\U0001F600").repeated(70) +
                          QStringLiteral(".jpeg. ")).toUtf8());
    // Arguments separated by zero bytes.
    const char arguments[] = "--text\0Zo\xC3\xAB\0--link\0https://example.org/a\0file:///tmp/a%20b.txt\0"
                             "HTTP://x.org\0-\0--\0--text";
    // The length is passed because the text holds zero bytes: without it the array would end after
    // the first word, --text. Taking 1 off drops the terminator that the compiler adds. The last
    // word is an option with no value behind it.
    corpus.add(target, QStringLiteral("1-arguments"), byte(1) + QByteArray(arguments, sizeof arguments - 1));
    const char missingValue[] = "a.txt\0--link";
    // Again the explicit length keeps the zero byte between the two words, and the last option
    // lacks its value.
    corpus.add(target, QStringLiteral("1-missing-value"), byte(1) + QByteArray(missingValue, sizeof missingValue - 1));
    // The host and the fragment have letters outside ASCII, and the query has the characters < &
    // >, which need escaping wherever the link is put into markup.
    corpus.add(target, QStringLiteral("2-link"),
               byte(2) + QStringLiteral("https://b\u00FCcher.example:8443/p?q=<&>#\u00E9").toUtf8());
    corpus.add(target, QStringLiteral("2-link-with-user"), byte(2) + QByteArray("http://user:pw@example.org/"));
}

void addCommandWords(Corpus& corpus) {
    // This target has no choice byte: the whole seed is the command line.
    const QString target = QStringLiteral("command_words");
    // Under shell rules the line holds the hard cases side by side: two spaces kept inside double
    // quotes, a single quote put into a quoted word by closing and reopening it, an escaped space
    // that joins a and b, two empty words, a tab as separator and an escaped quote.
    corpus.add(target, QStringLiteral("quotes"),
               QStringLiteral("send --name \"Zo\u00EB\u2019s  photo\" 'it'\\''s here' a\\ b \"\" ''\t\\\"x").toUtf8());
    // The text ends inside an open quote, and in the next seed right after a backslash with
    // nothing left to escape.
    corpus.add(target, QStringLiteral("open-quote"), QByteArray("list 'files"));
    corpus.add(target, QStringLiteral("trailing-backslash"), QByteArray("list \\"));
}

void addFileNameBytes(Corpus& corpus) {
    const QString target = QStringLiteral("file_name_bytes");
    corpus.add(target, QStringLiteral("utf8"), QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80.txt"));
    // E9 is é in Latin-1, but in UTF-8 it announces a character of three bytes, and the dot that
    // follows cannot continue it.
    corpus.add(target, QStringLiteral("latin1"), QByteArray("caf\xE9.txt"));
    // Two characters are cut off: E2 82 lacks its third byte in the middle of the name, and F0 9F
    // lacks two at the very end, where a decoder could read too far.
    corpus.add(target, QStringLiteral("cut-short"), QByteArray("a\xE2\x82.b\xF0\x9F"));
    // Three forms that UTF-8 forbids although they look complete: C0 AF is a slash in too many
    // bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past the last code
    // point.
    corpus.add(target, QStringLiteral("overlong-and-surrogate"), QByteArray("\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80"));
}

void addSafeNames(Corpus& corpus) {
    // Each seed is a number in one byte and then the name in UTF-8.
    const QString target = QStringLiteral("safe_name");
    corpus.add(target, QStringLiteral("plain"), byte(40) + QByteArray("holiday/../photo:1.jpg"));
    corpus.add(target, QStringLiteral("indic-emoji"),
               byte(7) + QStringLiteral("\u0A0A\U0001F600").repeated(100).toUtf8());
    // After 226 letters of one byte come a character of three bytes and an emoji of four, which
    // takes up bytes 230 to 233 of the name.
    corpus.add(target, QStringLiteral("long-ascii-then-emoji"),
               byte(230) + (QString(226, u'a') + QStringLiteral("\u0A0A\U0001F600zzzz")).toUtf8());
    // Signs made of several code points: a thumb with a skin tone and an e with a combining
    // accent. U+202E, which reverses the direction of the text shown after it, stands just before
    // the extension.
    corpus.add(target, QStringLiteral("joined-emoji"),
               byte(3) + QByteArray("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81 \xE2\x80\xAE.txt"));
    // 61 emoji and the extension come to 248 bytes but just 126 UTF-16 units, so counting in the
    // wrong unit gives a very different length.
    corpus.add(target, QStringLiteral("long-emoji-with-extension"),
               byte(100) + (QStringLiteral("\U0001F600").repeated(61) + QStringLiteral(".txt")).toUtf8());
    corpus.add(target, QStringLiteral("leading-dot"), byte(8) + QByteArray(" .hidden"));
    // The literal is split behind \x01 and \x85 because the letters that follow, c and d, are hex
    // digits and would otherwise be read as part of the escape. C2 85 is the control character
    // U+0085, which a check of ASCII controls alone misses.
    corpus.add(target, QStringLiteral("separators-and-controls"),
               byte(20) + QByteArray(" \t..\\a:b\x01" "c\x7f\xC2\x85" "d/e.txt\n"));
    // The leading spaces are U+3000 and U+00A0, mixed with ASCII ones, dots and a paragraph
    // separator, so trimming has to know Unicode spaces. U+200F before the extension is invisible.
    corpus.add(target, QStringLiteral("wide-spaces-and-dots"),
               byte(5) + QStringLiteral("\u3000\u00A0. .\u2029name\u200F.pdf").toUtf8());
}

void addFileCatalogs(Corpus& corpus) {
    files::FileReference reference;
    reference.id = kID;
    reference.addedAt = files::FileDate{7.5e8};
    reference.bookmark = QByteArray("bookmark");
    reference.sourceFingerprint = QByteArray(32, 'f');
    reference.name = QStringLiteral("Report.pdf");
    reference.size = 1234;
    reference.type = QStringLiteral("com.adobe.pdf");
    // Later than addedAt, so the record describes a file that changed after it was added.
    reference.modifiedAt = files::FileDate{7.6e8};
    corpus.add(QStringLiteral("file_catalog"), QStringLiteral("references"),
               byte(0) + files::encodeReferences({reference}));
    // The order holds both kinds of row: a document known by its name and a reference known by its
    // id, the same id as in the seed above.
    corpus.add(QStringLiteral("file_catalog"), QStringLiteral("order"),
               byte(1) + files::encodeOrder({files::CatalogRow::document(QStringLiteral("Notes.txt")),
                                             files::CatalogRow::reference(kID)}));
}

void addCubeSessions(Corpus& corpus) {
    // Choice 2 seals the piece with the next counter.
    const auto sealed = [](const MacCubeMessage& message) {
        // The JSON's length goes into a single byte, so a message used here must encode to 255
        // bytes at most.
        const QByteArray json = *encodeMacCubeMessage(message);
        return byte(2) + byte(static_cast<int>(json.size())) + json;
    };
    const QString target = QStringLiteral("cube_session");
    // Mode 0: a bare desktop session.
    corpus.add(target, QStringLiteral("preview-offer"),
               byte(0) + sealed(cube::Preview{40, TrialEdgePose::of(0.5, 0.5)}) +
                   sealed(cube::Offer{220, std::nullopt}) + sealed(cube::Accepted{50123}));
    // Choice 1 passes the five bytes of the greeting on as they are, with no sealing.
    corpus.add(target, QStringLiteral("plain-greeting"), byte(0) + byte(1) + byte(5) + QByteArray("hello"));
    // Modes 1 (a desktop link) and 2 (a phone link): operations 0 preview, 1 offer, 2 motion, 3 return,
    // 4 accepted, 5 received (8 adds an edge), 6 the link's user, 7 closing; the high nibble a pause.
    const auto pause = [](int op, int quarters) { return byte(op | quarters << 4); };
    // Read in order: a preview with an edge (8 = 0 | 8) of height byte 120 and edge bytes 128 and
    // 64, an offer of 200, the user's step with the value 64 after a pause, then an acceptance
    // whose two bytes C3 50 make the port 50000.
    corpus.add(target, QStringLiteral("desk-takes-and-returns"),
               byte(1) + byte(0 | 8) + byte(120) + byte(128) + byte(64) + byte(1) + byte(200) +
                   pause(6, 2) + byte(64) + byte(4) + byte(0xC3) + byte(0x50));
    // The second offer comes while the first is still unanswered.
    corpus.add(target, QStringLiteral("desk-offered-twice"), byte(1) + byte(1) + byte(90) + byte(1) + byte(90));
    corpus.add(target, QStringLiteral("desk-accepted-unasked"), byte(1) + byte(4) + byte(0) + byte(0));
    corpus.add(target, QStringLiteral("phone-received-and-returned"),
               byte(2) + byte(5) + byte(2 | 8) + byte(200) + byte(10) + byte(240) + pause(3, 1) + byte(64));
    // The return arrives although no cube was received before it, an order an honest peer would
    // not use.
    corpus.add(target, QStringLiteral("phone-return-before-received"), byte(2) + byte(3) + byte(128));
    corpus.add(target, QStringLiteral("phone-taken-back"), byte(2) + byte(5) + byte(6) + byte(0) + byte(7));
}

void addLinkFrames(Corpus& corpus) {
    const QString target = QStringLiteral("link_frames");
    const QByteArray snapshot = byte(0) + byte(2);
    const QByteArray name = *framed(FileMessage::PeerDisplayName, QByteArray("Studio Mac"));
    // The size in the header, 5, is the length of "hello"; the two have to stay equal for the file
    // to be complete.
    const QByteArray file =
        fileHeaderFrame(FileHeader{QStringLiteral("notes.txt"), 5, std::nullopt, true, std::nullopt}) +
        byte(2) + QByteArray("hello");
    const QByteArray clock =
        *framed(FileMessage::Preview, *encodePreviewMessage(PreviewMessage::clockRequest(3.5)));
    const QByteArray clipboard =
        *framed(FileMessage::Clipboard, *encodeClipboardMessage(ClipboardMessage::request(kID)));
    const QByteArray trial = *framed(FileMessage::Trial, *encodeTrialMessage(trial::Offer{kID, 180}));
    const QByteArray push =
        *framed(FileMessage::WebPushSetup, *encodeWebPushSetup(WebPushSetup::result(kID, true)));
    // The plain number as first byte leaves the protocol bits and the top bit at 0, so the peer
    // offers all its protocols and the link sends no file. Numbers 0 to 3 are the phone app, the
    // phone peer, the share receiver and the desktop, which all get the same three conversations.
    for (int scenario = 0; scenario < 4; ++scenario) {
        const QString prefix = QString::number(scenario) + u'-';
        corpus.add(target, prefix + QStringLiteral("connect"), byte(scenario) + peerSends({snapshot, name}));
        corpus.add(target, prefix + QStringLiteral("file"),
                   byte(scenario) + peerSends({snapshot, name, file}));
        corpus.add(target, prefix + QStringLiteral("messages"),
                   byte(scenario) + peerSends({snapshot, clock, clipboard, trial, push, snapshot}));
    }
    const QByteArray batch = fileHeaderFrame(FileHeader{QStringLiteral("a.jpg"), 3, kID, false, kID}) +
                             byte(2) + QByteArray("abc") + byte(7);
    corpus.add(target, QStringLiteral("2-batch-interrupted"),
               byte(2) + peerSends({byte(0) + byte(0), batch}));
    // The PIN exchange: the desktop's 32-character code, or a short or foreign one; the phone's port.
    corpus.add(target, QStringLiteral("4-code"), byte(4) + peerSends({QByteArray("ffeeddccbbaa99887766554433221100")}));
    // This has the right length of 32 but no hex digit; the next seed has hex digits but just four
    // of them. Each breaks one rule alone.
    corpus.add(target, QStringLiteral("4-not-hex"), byte(4) + peerSends({QByteArray(32, 'z')}));
    corpus.add(target, QStringLiteral("4-short"), byte(4) + peerSends({QByteArray("0123")}));
    // The two bytes are the port with its high byte first: 13 88 is 5000. The next seed sends 0 in
    // the same place and goes on with another frame.
    corpus.add(target, QStringLiteral("5-port"), byte(5) + peerSends({byte(0x13) + byte(0x88)}));
    corpus.add(target, QStringLiteral("5-no-port"), byte(5) + peerSends({byte(0) + byte(0), name}));
    // The forget exchange: the request byte, the answer byte in its place, and more after it.
    corpus.add(target, QStringLiteral("6-request"), byte(6) + peerSends({QByteArray("F")}));
    corpus.add(target, QStringLiteral("6-reply"), byte(6) + peerSends({QByteArray("K")}));
    corpus.add(target, QStringLiteral("6-request-and-more"), byte(6) + peerSends({QByteArray("FFK"), snapshot}));
    // The share receiver announcing itself, then what the share tool hears from it.
    const QByteArray destination = *framed(FileMessage::ShareDestination, QByteArray("Studio Mac"));
    corpus.add(target, QStringLiteral("7-destination"), byte(7) + peerSends({destination}));
    corpus.add(target, QStringLiteral("7-destination-messages"),
               byte(7) + peerSends({snapshot, destination, name, clock, snapshot}));
    // Older protocols the peer offers alone: the opening byte's bits 3-6 count round the peer's list,
    // newest first (for the phone role's peer 2 is the second newest, 10 the oldest file protocol, 11
    // photos only, 12 bare pull bytes; the desktop's peer offers one newer protocol before them). Only
    // the newer ones take the peer's name.
    const auto opening = [](int scenario, int protocol, bool sendsFile) {
        // Packs the byte that the link frames target takes apart again: the scenario in bits 0 to
        // 2, the protocol in bits 3 to 6, the file flag on top. opening(3, 10, true) is 3 + 80 +
        // 128 = 211. The protocol has to stay below 16, or it would run into the flag.
        return byte(scenario | protocol << 3 | (sendsFile ? 0x80 : 0));
    };
    // The phone role and the desktop role each meet the same six choices, which makes twelve
    // seeds. Protocol 2 alone gets the name as its second frame; the others get the snapshot
    // twice.
    for (const int scenario : {0, 3}) {
        for (const int protocol : {2, 6, 10, 11, 12, 13}) {
            const QString seed = QString::number(scenario) + QStringLiteral("-connect-protocol-") + QString::number(protocol);
            corpus.add(target, seed,
                       opening(scenario, protocol, false) +
                           (protocol == 2 ? peerSends({snapshot, name}) : peerSends({snapshot, snapshot})));
        }
    }
    // The opening byte is 0x60, protocol 12 for scenario 0. The three bytes after it travel bare,
    // without a type byte or a length.
    corpus.add(target, QStringLiteral("0-pull-bytes"), opening(0, 12, false) + peerSends({QByteArray("\x05\x40\xff")}));
    // The link sends a file once connected; the peer answers with a timed receipt, an untimed one (older
    // protocols have no time), or a failure.
    const QByteArray timedReceipt = byte(static_cast<int>(FileMessage::FileSaved)) + bigEndianDouble(12.5);
    const QByteArray receipt = byte(static_cast<int>(FileMessage::FileSaved));
    const QByteArray failure = byte(static_cast<int>(FileMessage::FileSaveFailed));
    // The bench sends its file after a piece from the peer, and not before the link is connected.
    // That is why the snapshot and the name come before the answer: a receipt sent as the first
    // piece would arrive before any file went out.
    for (const int scenario : {0, 1, 3, 7}) {
        const QString prefix = QString::number(scenario) + QStringLiteral("-sent-file-");
        corpus.add(target, prefix + QStringLiteral("saved"),
                   opening(scenario, 0, true) + peerSends({snapshot, name, timedReceipt, snapshot}));
        corpus.add(target, prefix + QStringLiteral("failed"),
                   opening(scenario, 0, true) + peerSends({snapshot, name, failure}));
    }
    // Protocol 10 has neither the peer's name nor a time in the receipt, so both are left out.
    corpus.add(target, QStringLiteral("0-sent-file-saved-protocol-10"),
               opening(0, 10, true) + peerSends({snapshot, receipt, snapshot}));
    // The eight bytes behind the receipt are a NaN in IEEE 754 form, a time that compares false
    // with everything.
    corpus.add(target, QStringLiteral("0-sent-file-receipt-not-finite"),
               opening(0, 0, true) + peerSends({snapshot, name, receipt + QByteArray::fromHex("7ff8000000000000")}));
}

// A claim's control connection: this phone's part, then the other phone's pieces (pause 0) and the link's
// reports (0xFE its listener is up, 0xFF it paired).
void addClaimExchanges(Corpus& corpus) {
    using namespace tavrin::pairing;
    const QString target = QStringLiteral("claim_exchange");
    const PairingProof giving = testing::ProofPair().giving();
    // These two stand between the pieces as bare bytes. A piece starts with its pause byte, which
    // peerSends always writes as 0, so neither can be mistaken for the start of one.
    const QByteArray listenerUp = byte(0xFE);
    const QByteArray paired = byte(0xFF);
    const QByteArray ready = giving.confirmationFrame(PairingMessage::Ready, std::nullopt);
    // finish and finished carry the same time, 1000, as they speak of the same closing; ready has
    // no time at all.
    const QByteArray finish = giving.confirmationFrame(PairingMessage::Finish, 1000);
    const QByteArray finished = giving.confirmationFrame(PairingMessage::Finished, 1000);
    const QByteArray reply = giving.listenerReply(4000);
    corpus.add(target, QStringLiteral("acknowledge"), byte(0) + listenerUp + peerSends({QByteArray("x")}));
    corpus.add(target, QStringLiteral("await-acknowledgment"), byte(1) + peerSends({reply}));
    corpus.add(target, QStringLiteral("await-acknowledgment-refused"),
               byte(1) + peerSends({giving.listenerReply(std::nullopt)}));
    corpus.add(target, QStringLiteral("listen-giving"),
               byte(2 | 4) + listenerUp + peerSends({ready}) + paired + peerSends({finished}));
    // The link reports that it paired before the other phone says ready, and then ready comes
    // twice, so the exchange meets both an early report and a repeated message.
    corpus.add(target, QStringLiteral("listen-ready-twice"), byte(2) + listenerUp + paired + peerSends({ready, ready}));
    corpus.add(target, QStringLiteral("await-listener"),
               byte(3) + peerSends({reply}) + paired + peerSends({ready, finish}));
    corpus.add(target, QStringLiteral("await-listener-truncated"), byte(3) + peerSends({reply.left(33)}));
}

// Other phones at an offer's listener: steps of an operation (0 connect, 1 an honest tag of kind
// Claim, Pull, ConfirmedPull or Decline, 2 raw bytes, 3 wait), the peer's index and what it sends.
void addOfferIntakes(Corpus& corpus) {
    const QString target = QStringLiteral("offer_intake");
    const auto connect = byte(0) + byte(0);
    const auto tag = [](int peer, int kind) { return byte(1) + byte(peer) + byte(kind); };
    // The length is one byte, so at most 255 bytes can go out in a step. No tag is made here;
    // whatever the seed gives is sent as it is.
    const auto raw = [](int peer, const QByteArray& bytes) {
        return byte(2) + byte(peer) + byte(static_cast<int>(bytes.size())) + bytes;
    };
    corpus.add(target, QStringLiteral("claim"), connect + tag(0, 0));
    corpus.add(target, QStringLiteral("decline"), connect + tag(0, 3));
    // 10, 125 and 250 follow the pull, and 251 in a step of its own commits it. The next seed ends
    // with 252 instead, which sends the cube back.
    corpus.add(target, QStringLiteral("pull-then-commit"),
               connect + tag(0, 1) + raw(0, byte(10) + byte(125) + byte(250)) + raw(0, byte(251)));
    corpus.add(target, QStringLiteral("confirmed-pull-sent-back"), connect + tag(0, 2) + raw(0, byte(40) + byte(252)));
    // Both peers connect before either one sends its tag, and then both pull with an honest tag,
    // so the listener has to settle which of them counts.
    corpus.add(target, QStringLiteral("two-pulls"), connect + connect + tag(0, 1) + tag(1, 1) + raw(1, byte(9)));
    // 32 equal bytes stand where a tag is expected, with no key involved in making them.
    corpus.add(target, QStringLiteral("forged-tag"), connect + raw(0, QByteArray(32, 'x')));
    QByteArray crowd;
    // Ten connections open and none of them sends anything; the two steps of 255 after the loop
    // then let time pass over the silent crowd.
    for (int i = 0; i < 10; ++i) {
        crowd += connect;
    }
    corpus.add(target, QStringLiteral("crowd-then-silence"), crowd + byte(255) + byte(0) + byte(255) + byte(0));
}

// The giving phone at the pulling one's side: the offer's set-up byte (reverse-pull mode: 0 none, 1 first,
// 2 as fallback; 4 confirms the pairing; 8 a dead route first), then operations (0 raw bytes, 1 a
// challenge, 2 an honest acknowledgment, 3 dial the reverse listener, 11 with an honest tag, 4 a pull
// byte, 5 commit, 6 send back, 7 close), each with a pause in its high bits.
void addIncomingPulls(Corpus& corpus) {
    const QString target = QStringLiteral("incoming_pull");
    const QByteArray challenge = QByteArray::fromHex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
    // Operation 1 takes the 16 challenge bytes and 2 acknowledges; the challenge must come first,
    // because an acknowledgment on a direct route is bound to it and the bench sends none without
    // it. The pull bytes are divided by 200, so 100 tracks to 0.5 and 230 to 1.15.
    const QByteArray direct = byte(1) + challenge + byte(2) + byte(4) + byte(100) + byte(4) + byte(230);
    // The bench has no operation that just waits, so this is a pull byte of 0 with the longest
    // pause: 4 + 31 * 8 = 252, and 31 sixteenths of a second are about 1.94 seconds.
    const QByteArray longPause = byte(4 | (31 << 3)) + byte(0);
    corpus.add(target, QStringLiteral("direct-commit"), byte(0) + direct + byte(5));
    // The set-up byte is 12: 12 % 3 gives mode 0, and the bits 4 and 8 are both set. The long
    // pause passes while the route that does not answer is being tried.
    corpus.add(target, QStringLiteral("confirmed-after-dead-route"), byte(4 | 8) + longPause + direct + byte(5));
    corpus.add(target, QStringLiteral("direct-sent-back"), byte(0) + direct + byte(6));
    corpus.add(target, QStringLiteral("commit-before-acknowledgment"),
               byte(4) + byte(1) + challenge + byte(5) + byte(2));
    // Operation 0 reads the length 32 and sends that many bytes where the acknowledgment belongs.
    // Just operation 2 marks the connection as acknowledged in the bench, so if the commit after
    // it went through, a check there would fail.
    corpus.add(target, QStringLiteral("forged-acknowledgment"),
               byte(0) + byte(1) + challenge + byte(0) + byte(32) + QByteArray(32, 'x') + byte(5));
    // 11 is operation 3 with bit 8 set: the giving phone dials the reverse listener and proves
    // itself with an honest tag. No challenge is sent on this route, as the nonce from the pull
    // record takes its place.
    corpus.add(target, QStringLiteral("reverse-commit"), byte(1) + byte(11) + byte(2) + byte(4) + byte(60) + byte(5));
    corpus.add(target, QStringLiteral("reverse-forged-source"),
               byte(1) + byte(3) + byte(0) + byte(32) + QByteArray(32, 'y') + longPause);
    corpus.add(target, QStringLiteral("fallback-after-close"),
               byte(2 | 4) + byte(7) + longPause + longPause + longPause + byte(11) + byte(2) + byte(5));
}

// The giving phone on the connection that brings a decline: how the receiving phone declines (0 the cube
// view's decline, 1 dismissing the view), then operations (0 bytes, 1 a challenge, 2 a reply byte, 3 a
// close), each with a pause in its high bits.
void addDeclines(Corpus& corpus) {
    const QString target = QStringLiteral("phone_decline");
    const QByteArray challenge = byte(1) + QByteArray::fromHex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
    // The operation sits in the low two bits and the pause in the six above: 3 + 63 * 4 = 255, a
    // close with the longest pause there is.
    const QByteArray pausedClose = byte(3 | 63 << 2);
    corpus.add(target, QStringLiteral("answered"), byte(0) + challenge + byte(2) + byte(1));
    corpus.add(target, QStringLiteral("dismissed-then-closed"), byte(1) + challenge + byte(3));
    // Operation 0 with a length of 0 sends no bytes, so after the challenge just the long pause
    // happens and the decline is left without an answer.
    corpus.add(target, QStringLiteral("silent-after-challenge"), byte(0) + challenge + byte(0 | 63 << 2) + byte(0));
    corpus.add(target, QStringLiteral("short-challenge-then-close"), byte(0) + byte(0) + byte(5) + QByteArray("abcde") + pausedClose);
    // The pieces have 7 and 20 bytes. A challenge of 16 is therefore complete 9 bytes into the
    // second piece, and 11 more bytes follow it without a gap before the reply byte.
    corpus.add(target, QStringLiteral("challenge-split"),
               byte(0) + byte(0) + byte(7) + QByteArray("1234567") + byte(0) + byte(20) + QByteArray(20, 'z') + byte(2) + byte(9));
}

// Bookmarks as the references file keeps them: of a path that holds another file now (its folder is
// searched), of one gone, of the root, and with fields missing or of the wrong kind.
void addBookmarks(Corpus& corpus) {
    const QString target = QStringLiteral("bookmark");
    // The device and inode are given by the seed and not read from the path, so the bytes are the
    // same on every machine and need no file to exist while the seeds are written.
    const auto mark = [](const QString& path, qint64 device, qint64 inode) {
        return plist::encodeBinary(plist::Dictionary{
            {QStringLiteral("path"), path}, {QStringLiteral("device"), device}, {QStringLiteral("inode"), inode}});
    };
    corpus.add(target, QStringLiteral("replaced"), mark(QStringLiteral("/etc/passwd"), 1, 2));
    corpus.add(target, QStringLiteral("gone"), mark(QStringLiteral("/nonexistent/folder/file.txt"), 1, 2));
    corpus.add(target, QStringLiteral("root"), mark(QStringLiteral("/"), 1, 2));
    // A path without a leading slash, which would depend on the folder the program runs in.
    corpus.add(target, QStringLiteral("relative"), mark(QStringLiteral("notes.txt"), 1, 2));
    // The number is signed in the list, so a value that no file can have still reads as a valid
    // integer.
    corpus.add(target, QStringLiteral("negative-inode"), mark(QStringLiteral("/tmp/x"), 1, -5));
    corpus.add(target, QStringLiteral("no-inode"),
               plist::encodeBinary(plist::Dictionary{{QStringLiteral("path"), QStringLiteral("/tmp/x")},
                                                     {QStringLiteral("device"), qint64(1)}}));
}

} // namespace

// A small picture in `format`, as the caches hold them.
QByteArray pictureBytes(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Without the fill the encoded bytes could differ from
    // run to run.
    image.fill(Qt::darkCyan);
    return images::encodedImage(image, format);
}

// The recent-photo cache, with one identifier repeated (the later record wins), and a camera draft.
void addPhotoCaches(Corpus& corpus) {
    using photos::RecentPhotoRecord;
    photos::RecentPhotosSnapshot snapshot;
    // Using the constant and not its number keeps the seed readable when the format is raised.
    snapshot.format = photos::RecentPhotosSnapshot::currentFormat;
    snapshot.assetCount = 3;
    // The first and the last record share the id A/L0/001, but just the first has a date. The
    // middle one lacks both optional fields, so each of them occurs present and absent.
    snapshot.records = {
        RecentPhotoRecord{QStringLiteral("A/L0/001"), QDateTime::fromSecsSinceEpoch(1700000000), pictureBytes("PNG"), 256},
        RecentPhotoRecord{QStringLiteral("B/L0/001"), std::nullopt, pictureBytes("JPEG"), std::nullopt},
        RecentPhotoRecord{QStringLiteral("A/L0/001"), std::nullopt, pictureBytes("PNG"), 256},
    };
    corpus.add(QStringLiteral("recent_photos"), QStringLiteral("repeated-id"), photos::RecentPhotoDisk::encode(snapshot));
    corpus.add(QStringLiteral("camera_draft"), QStringLiteral("draft"),
               photos::CameraDraftDisk::encodeDraft(kID, pictureBytes("JPEG")));
}

// A one-page PDF whose page has `mediaBox` and draws `content`, with a cross-reference table that
// points at each object.
QByteArray onePagePdf(const QByteArray& mediaBox, const QByteArray& content) {
    // Object numbers start at 1, so the entry at index i is object i + 1, and the references such
    // as 4 0 R count on this order. The Length of the stream is that of the content alone, without
    // the line breaks around it.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray pdf("%PDF-1.4\n");
    // Object 0 is the head of the free list, which the format requires, so the table has five
    // entries for four objects.
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    for (int i = 0; i < 4; ++i) {
        // The size is taken before the object is appended, which makes it the object's offset: the
        // first one starts at 9, right behind the header line. Each entry must be exactly 20
        // bytes, hence the ten padded digits and the space before the line break.
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken after the last object and before the table is joined on, this is the offset at which
    // the table starts, and startxref has to name it.
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

// A peer's clipboard pictures and PDFs: the type byte (0 PNG, 1 JPEG, 5 PDF; 8 adds a text), then the bytes.
void addClipboardCards(Corpus& corpus) {
    const QString target = QStringLiteral("clipboard_cards");
    QImage translucent(30, 20, QImage::Format_ARGB32);
    // An alpha of 90 out of 255 leaves the picture about a third opaque, so a card that drops the
    // transparency would look different.
    translucent.fill(QColor(200, 40, 10, 90));
    corpus.add(target, QStringLiteral("translucent-png"), byte(0) + images::encodedImage(translucent, "PNG"));
    corpus.add(target, QStringLiteral("jpeg-with-text"), byte(1 | 8) + pictureBytes("JPEG"));
    // The content sets a blue fill and paints a rectangle 100 wide and 50 high with its corner at
    // 10, 10. It lies inside the normal page of 200 by 100 but reaches out of the two odd pages
    // below.
    const QByteArray square = "0 0 1 rg 10 10 100 50 re f";
    corpus.add(target, QStringLiteral("pdf"), byte(5) + onePagePdf("0 0 200 100", square));
    // The page is 14400 times as wide as it is high: scaled to 1000 pixels in width, its height
    // would be 0.07 of a pixel, which rounds to nothing.
    corpus.add(target, QStringLiteral("pdf-thin-page"), byte(5) + onePagePdf("0 0 14400 1", square));
    // The page has no width and no height, so a scale worked out from its size would divide by
    // zero.
    corpus.add(target, QStringLiteral("pdf-empty-page"), byte(5) + onePagePdf("0 0 0 0", square));
    // Objects 1 and 2 end at byte 115, so a cut at 120 falls inside the first line of object 3:
    // the file names a page that it does not have, and the table and trailer are gone.
    corpus.add(target, QStringLiteral("pdf-truncated"), byte(5) + onePagePdf("0 0 200 100", square).left(120));
}

// The desktop chooser's answers: how the request ended, the code, the form of "uris", the URIs.
void addChooserAnswers(Corpus& corpus) {
    const QString target = QStringLiteral("chooser_answer");
    corpus.add(target, QStringLiteral("picked"), byte(0) + byte(0) + byte(0) + QByteArray("file:///etc/hostname"));
    // A line break separates the two URIs. The first has an escaped space and an escaped #, which
    // would start a fragment if left bare; the second names localhost as its host, which means the
    // same machine.
    corpus.add(target, QStringLiteral("picked-encoded-two"),
               byte(0) + byte(0) + byte(0) + QByteArray("file:///tmp/a%20b%23c.pdf\nfile://localhost/etc/passwd"));
    corpus.add(target, QStringLiteral("picked-web"), byte(0) + byte(0) + byte(0) + QByteArray("https://example.com/a"));
    // The host is another machine's name, so the path after it must not be taken for a local one.
    corpus.add(target, QStringLiteral("picked-host"), byte(0) + byte(0) + byte(0) + QByteArray("file://server/etc/hosts"));
    // The same URI as in the first seed, with just the byte for the form of the list changed from
    // 0 to 1.
    corpus.add(target, QStringLiteral("picked-string"), byte(0) + byte(0) + byte(1) + QByteArray("file:///etc/hostname"));
    // No URI follows here or in the next seed; the second byte, 1 or 2, tells the two outcomes
    // apart.
    corpus.add(target, QStringLiteral("cancelled"), byte(0) + byte(1) + byte(3));
    corpus.add(target, QStringLiteral("ended"), byte(0) + byte(2) + byte(3));
    corpus.add(target, QStringLiteral("malformed"), byte(3) + byte(0) + byte(0) + QByteArray("file:///etc/hostname"));
}

int main(int argc, char** argv) {
    // The folder has to be named. A wrong call returns 2, while 1 is kept for seeds that could not
    // be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // The argument arrives in the system's own encoding, so it is converted from that before Qt
    // uses it as a path.
    Corpus corpus(QString::fromLocal8Bit(argv[1]));
    // Each call below writes to target folders that no other call uses, so their order does not
    // matter. A function that is not called here leaves its target without seeds.
    addPlists(corpus);
    addJson(corpus);
    addLinkMessages(corpus);
    addTxtRecords(corpus);
    addCubeRecords(corpus);
    addPairingProofs(corpus);
    addHeldPreviews(corpus);
    addHandedUrls(corpus);
    addShareItems(corpus);
    addCommandWords(corpus);
    addSafeNames(corpus);
    addFileNameBytes(corpus);
    addFileCatalogs(corpus);
    addCubeSessions(corpus);
    addLinkFrames(corpus);
    addClaimExchanges(corpus);
    addOfferIntakes(corpus);
    addIncomingPulls(corpus);
    addDeclines(corpus);
    addBookmarks(corpus);
    addPhotoCaches(corpus);
    addClipboardCards(corpus);
    addChooserAnswers(corpus);
    return corpus.failed() ? 1 : 0;
}
