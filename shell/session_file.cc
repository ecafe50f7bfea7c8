/*
 * Turns a Session into indented JSON and back, and carries that JSON to and from disk. Writing
 * runs from WriteSessionFile through SessionJson, which folds the flat record list into groups.
 * Reading runs from ReadFile through ReadJson to SessionFrom, which checks the format number and
 * then builds rows, options, keep rule and records with strictly typed field readers. The first
 * fault throws Damaged, which ReadJson turns into the reader's error text, so no half-read session
 * comes out. Both sides spell the same keys and share the same limits, so a change to one needs
 * its counterpart in the other.
 */
#include "shell/session_file.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string_view>

#include "fs/json_text.h"
#include "fs/path_utils.h"
#include "gui_common/path_text.h"
#include "platform/own_file.h"
#include "shell/product_info.h"

namespace twinsift::shell {

namespace {

// The context of the session file's error messages.
class SessionTexts {
  // This context name is repeated as a literal in the QT_TRANSLATE_NOOP and
  // QCoreApplication::translate calls below; if the spellings differ, those messages lose their
  // translations.
  Q_DECLARE_TR_FUNCTIONS(twinsift::shell::SessionTexts)
};

// Whole numbers from here on lose precision in readers that keep every number as a double
// (JavaScript, jq): they are written as decimal text instead.
constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;

// A name's text and, when it is not UTF-8, its exact bytes beside it (fs/json_text.h).
void PutBytes(fs::JsonValue& object, std::string_view key, std::string_view bytes) {
  // Earlier versions left a leading byte order mark out of the text and so put the bytes
  // beside it: kept, so a file saved now is the file they saved.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Names without the mark take the ordinary path; only those that begin with the three bytes EF
  // BB BF are split by hand below.
  if (!bytes.starts_with(kByteOrderMark)) {
    object.SetName(key, bytes);
    return;
  }
  // The readable text loses the mark, while the base64 beside it holds the whole name, mark
  // included. BytesField prefers the base64, so the name reads back byte for byte.
  object.Set(key, fs::JsonValue::Text(bytes.substr(kByteOrderMark.size())));
  object.Set(fs::BytesKey(key), fs::JsonValue::Text(fs::Base64(bytes)));
}

// Writes 9007199254740991 as a number, but 9007199254740992 (2 to the power 53) and above as
// decimal text. CountField takes both forms. The comparison also keeps the cast to a signed
// integer within range.
fs::JsonValue Count(std::uint64_t value) {
  if (value < kExactInDouble) return fs::JsonValue::Number(static_cast<std::int64_t>(value));
  return fs::JsonValue::Text(std::to_string(value));
}

// These words are part of the file format: KeepRuleFrom finds a rule by comparing its name with
// them, so changing one makes sessions saved earlier unreadable. A new kind needs a case here and
// a place in the list KeepRuleFrom goes through.
std::string_view KeepRuleName(fileops::KeepRuleKind kind) {
  switch (kind) {
    case fileops::KeepRuleKind::kFirst:
      return "first";
    case fileops::KeepRuleKind::kOldest:
      return "oldest";
    case fileops::KeepRuleKind::kNewest:
      return "newest";
    case fileops::KeepRuleKind::kShortestPath:
      return "shortest-path";
    case fileops::KeepRuleKind::kLongestPath:
      return "longest-path";
    case fileops::KeepRuleKind::kInFolder:
      return "in";
    case fileops::KeepRuleKind::kNameMatches:
      return "name";
  }
  // Reached only by a value that is none of the enumerators above.
  return "first";
}

// Pads with zeros, so year 987, month 3, day 7 becomes "0987-03-07". No date gives an empty value,
// which DateField reads back as no date.
fs::JsonValue DateValue(const std::optional<engine::CivilDate>& date) {
  if (!date) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return fs::JsonValue::Text(text);
}

// A limit of 0 or less is written as no limit at all; SizeField treats a 0 in the file the same
// way.
fs::JsonValue SizeValue(const std::optional<std::int64_t>& size) {
  if (!size || *size <= 0) return {};
  return fs::JsonValue::Number(*size);
}

// Every key set here is required by RowFrom, so an unset limit or date is still written, as an
// empty value, rather than left out.
fs::JsonValue RowObject(const engine::CriteriaRow& row) {
  fs::JsonValue o = fs::JsonValue::Object();
  // The native form hands over the path's own bytes, so a folder name that is not UTF-8 survives
  // the round trip.
  PutBytes(o, "path", row.folder.native());
  o.Set("subfolders", fs::JsonValue::Bool(row.sub_folders));
  o.Set("reference", fs::JsonValue::Bool(row.reference));
  PutBytes(o, "mask", row.mask);
  o.Set("min_size", SizeValue(row.min_size));
  o.Set("max_size", SizeValue(row.max_size));
  o.Set("from", DateValue(row.from_date));
  o.Set("to", DateValue(row.to_date));
  return o;
}

fs::JsonValue TimeObject(const platform::FileTime& time) {
  fs::JsonValue o = fs::JsonValue::Object();
  o.Set("seconds", fs::JsonValue::Number(time.seconds));
  o.Set("nanoseconds", fs::JsonValue::Number(time.nanoseconds));
  return o;
}

// Group number and size are not written here: they are the same for the whole group, and
// SessionJson puts them once on the group object.
fs::JsonValue FileObject(const engine::DuplicateFile& r, bool marked) {
  fs::JsonValue o = fs::JsonValue::Object();
  PutBytes(o, "folder", r.folder);
  PutBytes(o, "name", r.name);
  o.Set("modified", TimeObject(r.modified));
  // The key is there even without a change time, because FileFrom asks for it from format 2 on and
  // accepts null.
  o.Set("changed", r.changed ? TimeObject(*r.changed) : fs::JsonValue());
  // Only when true, so an older reader skips it.
  if (r.shares_data) o.Set("shares_data", fs::JsonValue::Bool(true));
  // Device, inode and link count go through Count because they are unsigned 64-bit values that may
  // be too large for an exact double.
  o.Set("device", Count(r.id.dev));
  o.Set("inode", Count(r.id.ino));
  o.Set("links", Count(r.links));
  o.Set("reference", fs::JsonValue::Bool(r.reference));
  // A mark on a reference file is dropped here, since FileFrom refuses a file that has one and the
  // whole session would then not load.
  o.Set("marked", fs::JsonValue::Bool(marked && !r.reference));
  return o;
}

// ---- Reading ----

// The first fault found; caught at the top of ReadJson and never lets out of it.
struct Damaged {
  // Already translated and led by its place in the file, for example: groups[0].files[1]: "name"
  // is missing.
  QString reason;
};

// An empty place means the top of the file, and then the reason stands alone. Being noreturn, it
// lets callers go on as if their check had passed, and lets KeepRuleFrom end without a return.
[[noreturn]] void Fail(const QString& where, const QString& what) {
  throw Damaged{where.isEmpty() ? what : where + QStringLiteral(": ") + what};
}

QString Quoted(const QString& key) {
  return QLatin1Char('"') + key + QLatin1Char('"');
}

// Looks the key up with constFind so that a missing key is a fault while a key holding null is
// handed back. SizeField, DateField and the change time depend on that difference.
QJsonValue Field(const QJsonObject& o, const QString& where, const QString& key) {
  const auto it = o.constFind(key);
  if (it == o.constEnd()) Fail(where, SessionTexts::tr("%1 is missing").arg(Quoted(key)));
  return *it;
}

// The expected text arrives untranslated and is translated only here. Callers therefore wrap their
// literal in QT_TRANSLATE_NOOP with the SessionTexts context, or the translation tools would not
// collect it.
[[noreturn]] void WrongType(const QString& where, const QString& key, const char* expected) {
  Fail(where, SessionTexts::tr("%1 should be %2").arg(Quoted(key), SessionTexts::tr(expected)));
}

// Takes only a JSON true or false. Without the type check, toBool would quietly turn a 1 or the
// text "true" into false.
bool BoolField(const QJsonObject& o, const QString& where, const QString& key) {
  const QJsonValue v = Field(o, where, key);
  if (!v.isBool())
    WrongType(where, key, QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "true or false"));
  return v.toBool();
}

// The type is checked first because toObject gives an empty object for any other value, and the
// fault would then be reported as a missing key inside it.
QJsonObject ObjectField(const QJsonObject& o, const QString& where, const QString& key) {
  const QJsonValue v = Field(o, where, key);
  if (!v.isObject())
    WrongType(where, key, QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "an object"));
  return v.toObject();
}

// Without the type check a value that is no list would read as an empty one, and a damaged session
// would load with nothing in it.
QJsonArray ArrayField(const QJsonObject& o, const QString& where, const QString& key) {
  const QJsonValue v = Field(o, where, key);
  if (!v.isArray())
    WrongType(where, key, QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a list"));
  return v.toArray();
}

QString StringField(const QJsonObject& o, const QString& where, const QString& key) {
  const QJsonValue v = Field(o, where, key);
  if (!v.isString())
    WrongType(where, key, QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "text"));
  return v.toString();
}

// A whole number: Qt keeps integers of the file exactly (as qint64) and other numbers as
// doubles, which are taken only when whole and exact.
std::optional<qint64> WholeNumber(const QJsonValue& v) {
  // The variant's type tells an integer kept exactly from a double, so integers beyond 2 to the
  // power 53 come back without rounding.
  const QVariant variant = v.toVariant();
  if (variant.typeId() == QMetaType::LongLong) return variant.toLongLong();
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != static_cast<double>(static_cast<qint64>(d)) ||
      std::abs(d) >= static_cast<double>(kExactInDouble)) {
    return std::nullopt;
  }
  return static_cast<qint64>(d);
}

// Both bounds are inclusive. A value of the wrong type, a fraction and a number out of range all
// give the same message, so the expected text should name the range as well as the type.
qint64 IntegerField(const QJsonObject& o, const QString& where, const QString& key, qint64 lowest,
                    qint64 highest, const char* expected) {
  const std::optional<qint64> n = WholeNumber(Field(o, where, key));
  if (!n || *n < lowest || *n > highest) WrongType(where, key, expected);
  return *n;
}

// A count written as a number, or as decimal text when it is too large for doubles.
std::uint64_t CountField(const QJsonObject& o, const QString& where, const QString& key,
                         std::uint64_t lowest) {
  const QJsonValue v = Field(o, where, key);
  std::optional<std::uint64_t> n;
  // The text form is the one Count writes for large values, such as "18446744073709551615", which
  // does not fit a qint64.
  if (v.isString()) {
    bool ok = false;
    const QString text = v.toString();
    const qulonglong parsed = text.toULongLong(&ok);
    // The first character has to be a digit because toULongLong alone would also accept text with
    // leading blanks or a plus sign.
    if (ok && !text.isEmpty() && text.front().isDigit()) n = parsed;
  } else if (const std::optional<qint64> whole = WholeNumber(v); whole && *whole >= 0) {
    n = static_cast<std::uint64_t>(*whole);
  }
  // One check covers an unreadable value, a negative number and a count below the lowest, such as
  // 0 links where at least 1 is asked for.
  if (!n || *n < lowest) {
    WrongType(
        where, key,
        lowest == 0
            ? QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number of 0 or more")
            : QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number of 1 or more"));
  }
  return *n;
}

// Text written by PutBytes: the exact bytes from the base64 field when there is one.
std::string BytesField(const QJsonObject& o, const QString& where, const QString& key) {
  // The text is required even when the base64 field is present, although its content is then not
  // used.
  const QString text = StringField(o, where, key);
  const QString b64_key = key + QStringLiteral("_b64");
  if (!o.contains(b64_key)) return text.toStdString();
  const QString b64 = StringField(o, where, b64_key);
  // Decoding stops at the first wrong character; by default Qt skips such characters and would
  // return a different name without telling.
  const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
      b64.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!bytes || b64.isEmpty())
    WrongType(where, b64_key, QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "base64 text"));
  return bytes.decoded.toStdString();
}

std::optional<std::int64_t> SizeField(const QJsonObject& o, const QString& where,
                                      const QString& key) {
  // Null is sorted out before IntegerField, which would refuse it as not being a whole number.
  const QJsonValue v = Field(o, where, key);
  if (v.isNull()) return std::nullopt;
  const qint64 n = IntegerField(
      o, where, key, 0, std::numeric_limits<qint64>::max(),
      QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "null or a whole number of bytes"));
  if (n == 0) return std::nullopt;
  return n;
}

// Null means no date. A value that is not text leaves the date empty, just like text that does not
// parse, so both end in the same message.
std::optional<engine::CivilDate> DateField(const QJsonObject& o, const QString& where,
                                           const QString& key) {
  const QJsonValue v = Field(o, where, key);
  if (v.isNull()) return std::nullopt;
  std::optional<engine::CivilDate> date;
  if (v.isString()) date = engine::ParseIsoDate(v.toString().toStdString());
  if (!date)
    WrongType(
        where, key,
        QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "null or a date written YYYY-MM-DD"));
  return date;
}

// lupdate cannot follow the engine's types (it does not parse their enum bases) and loses
// SessionTexts in the two readers below: their messages name the context themselves.
engine::CriteriaRow RowFrom(const QJsonObject& o, const QString& where) {
  // Fields are read in the order RowObject writes them, so with several faults in one row the
  // earliest one is reported.
  engine::CriteriaRow row;
  const std::string folder = BytesField(o, where, QStringLiteral("path"));
  if (folder.empty())
    Fail(where, QCoreApplication::translate("twinsift::shell::SessionTexts", "\"path\" is empty"));
  row.folder = std::filesystem::path(folder);
  row.sub_folders = BoolField(o, where, QStringLiteral("subfolders"));
  row.reference = BoolField(o, where, QStringLiteral("reference"));
  row.mask = BytesField(o, where, QStringLiteral("mask"));
  row.min_size = SizeField(o, where, QStringLiteral("min_size"));
  row.max_size = SizeField(o, where, QStringLiteral("max_size"));
  row.from_date = DateField(o, where, QStringLiteral("from"));
  row.to_date = DateField(o, where, QStringLiteral("to"));
  return row;
}

// A missing key and a null both mean that no rule was saved. Anything else has to be an object
// with a known rule name.
std::optional<fileops::KeepRule> KeepRuleFrom(const QJsonObject& root) {
  const QString where = QStringLiteral("keep_rule");
  if (!root.contains(where) || root[where].isNull()) return std::nullopt;
  if (!root[where].isObject())
    WrongType({}, where, QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "null or an object"));
  const QJsonObject o = root[where].toObject();
  const QString name = StringField(o, where, QStringLiteral("rule"));
  fileops::KeepRule rule;
  for (fileops::KeepRuleKind kind :
       {fileops::KeepRuleKind::kFirst, fileops::KeepRuleKind::kOldest,
        fileops::KeepRuleKind::kNewest, fileops::KeepRuleKind::kShortestPath,
        fileops::KeepRuleKind::kLongestPath, fileops::KeepRuleKind::kInFolder,
        fileops::KeepRuleKind::kNameMatches}) {
    const std::string_view known = KeepRuleName(kind);
    // The comparison is exact, including case: "Oldest" is an unknown rule.
    if (QString::fromLatin1(known.data(), static_cast<qsizetype>(known.size())) != name) continue;
    rule.kind = kind;
    // Folder and pattern are asked for only with the rule that uses them, matching what
    // SessionJson writes; a stray one beside another rule is ignored.
    if (kind == fileops::KeepRuleKind::kInFolder) {
      rule.folder = BytesField(o, where, QStringLiteral("folder"));
    }
    if (kind == fileops::KeepRuleKind::kNameMatches) {
      rule.pattern = BytesField(o, where, QStringLiteral("pattern"));
    }
    return rule;
  }
  // Reached when no kind in the list has this name.
  Fail(where, SessionTexts::tr("unknown rule \"%1\"").arg(name));
}

// The two inner fields are reported with the full place, such as groups[0].files[1].modified.
platform::FileTime TimeFrom(const QJsonObject& o, const QString& where, const QString& key) {
  const QString at = where + QLatin1Char('.') + key;
  const QJsonObject time = ObjectField(o, where, key);
  platform::FileTime t;
  // Any qint64 is allowed, negative ones included.
  t.seconds = IntegerField(time, at, QStringLiteral("seconds"), std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::max(),
                           QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number"));
  t.nanoseconds = static_cast<std::int32_t>(IntegerField(
      time, at, QStringLiteral("nanoseconds"), 0, 999'999'999,
      QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number from 0 to 999999999")));
  return t;
}

// format is the file's: before 2 no change time was kept.
engine::DuplicateFile FileFrom(const QJsonObject& o, const QString& where, qint64 format,
                               bool* marked_file) {
  engine::DuplicateFile r;
  r.folder = BytesField(o, where, QStringLiteral("folder"));
  // A lone "/" passes, being both first and last character. The emptiness test has to come first,
  // since front and back need at least one character.
  if (r.folder.empty() || r.folder.front() != '/' || r.folder.back() != '/') {
    Fail(where, QCoreApplication::translate("twinsift::shell::SessionTexts",
                                            "\"folder\" should be a whole path ending in /"));
  }
  r.name = BytesField(o, where, QStringLiteral("name"));
  // A slash, "." or ".." would make folder and name together point at something other than an
  // entry of that folder.
  if (r.name.empty() || r.name.find('/') != std::string::npos || r.name == "." ||
      r.name == "..") {
    Fail(where, QCoreApplication::translate("twinsift::shell::SessionTexts",
                                            "\"name\" should be a file name"));
  }
  // The extension is not in the file; it is worked out again from the name.
  r.extension = fs::ExtensionOf(r.name);
  r.modified = TimeFrom(o, where, QStringLiteral("modified"));
  // From format 2 on the key has to be present, though it may be null. For format 1 it is not
  // looked at and the record keeps no change time.
  if (format >= 2 && !Field(o, where, QStringLiteral("changed")).isNull()) {
    r.changed = TimeFrom(o, where, QStringLiteral("changed"));
  }
  // FileObject writes this key only when it is true, so a missing one is no fault and leaves the
  // record's default.
  if (o.contains(QStringLiteral("shares_data"))) {
    r.shares_data = BoolField(o, where, QStringLiteral("shares_data"));
  }
  r.id.dev = CountField(o, where, QStringLiteral("device"), 0);
  r.id.ino = CountField(o, where, QStringLiteral("inode"), 0);
  r.links = CountField(o, where, QStringLiteral("links"), 1);
  r.reference = BoolField(o, where, QStringLiteral("reference"));
  const bool marked = BoolField(o, where, QStringLiteral("marked"));
  // The writer never marks a reference file; a file that does was made or changed elsewhere.
  if (marked && r.reference)
    Fail(where, QCoreApplication::translate("twinsift::shell::SessionTexts",
                                            "a file of a reference folder is marked"));
  *marked_file = marked;
  return r;
}

// Flattens the groups into one list, in file order. Each record adds exactly one entry to marks,
// so index i means the same file in both.
std::vector<engine::DuplicateFile> RecordsFrom(const QJsonObject& root, qint64 format,
                                               fileops::Marks* marks) {
  std::vector<engine::DuplicateFile> records;
  std::set<std::int64_t> numbers;
  std::set<std::string> paths;
  const QJsonArray groups = ArrayField(root, {}, QStringLiteral("groups"));
  for (qsizetype g = 0; g < groups.size(); ++g) {
    const QString at_group = QStringLiteral("groups[%1]").arg(g);
    if (!groups[g].isObject()) Fail(at_group, SessionTexts::tr("should be an object"));
    const QJsonObject group = groups[g].toObject();
    const qint64 number = IntegerField(
        group, at_group, QStringLiteral("group"), 1, std::numeric_limits<qint64>::max(),
        QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number of 1 or more"));
    // Group numbers may have gaps and come in any order but may not repeat: SessionJson tells
    // groups apart by number alone and would merge two neighbours with the same one at the next
    // save.
    if (!numbers.insert(number).second) {
      Fail(at_group, SessionTexts::tr("group %1 appears twice").arg(number));
    }
    const qint64 size = IntegerField(
        group, at_group, QStringLiteral("size"), 1, std::numeric_limits<qint64>::max(),
        QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number of bytes above 0"));
    const QJsonArray files = ArrayField(group, at_group, QStringLiteral("files"));
    // SessionJson leaves such groups out, as one file alone has no duplicate.
    if (files.size() < 2) {
      Fail(at_group, SessionTexts::tr("group %1 holds fewer than two files").arg(number));
    }
    for (qsizetype f = 0; f < files.size(); ++f) {
      const QString at_file = at_group + QStringLiteral(".files[%1]").arg(f);
      if (!files[f].isObject()) Fail(at_file, SessionTexts::tr("should be an object"));
      bool marked = false;
      engine::DuplicateFile r = FileFrom(files[f].toObject(), at_file, format, &marked);
      // The set spans all groups, so a path is refused even when its second entry is in another
      // group; it would otherwise count as its own duplicate or belong to two groups.
      if (!paths.insert(r.Path()).second) {
        Fail(at_file, SessionTexts::tr("the file \"%1\" is listed twice")
                          .arg(QString::fromUtf8(r.Path())));
      }
      // Number and size stand once on the group and are copied into every record, undoing the
      // folding in SessionJson.
      r.group = number;
      r.size = size;
      records.push_back(std::move(r));
      marks->push_back(marked);
    }
  }
  return records;
}

// Builds the session in a fixed order: criteria, options, keep rule, groups. Keys it does not ask
// for, among them "program" and "saved", are ignored.
Session SessionFrom(const QJsonObject& root) {
  // The format first: a newer file may be laid out in ways this reader would call damage.
  const QJsonValue format = Field(root, {}, QStringLiteral("format"));
  const std::optional<qint64> number = WholeNumber(format);
  if (!number || *number < 1)
    WrongType({}, QStringLiteral("format"),
              QT_TRANSLATE_NOOP("twinsift::shell::SessionTexts", "a whole number of 1 or more"));
  // Older formats are read on; the number is passed to RecordsFrom so that FileFrom knows which
  // fields to expect.
  if (*number > kSessionFormat) {
    Fail({}, SessionTexts::tr("it was saved by a newer version of Twinsift (format %1; this "
                              "version reads format %2 and older)")
                 .arg(QString::number(*number), QString::number(kSessionFormat)));
  }
  Session session;
  const QJsonArray rows = ArrayField(root, {}, QStringLiteral("criteria"));
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QString where = QStringLiteral("criteria[%1]").arg(i);
    if (!rows[i].isObject()) Fail(where, SessionTexts::tr("should be an object"));
    session.rows.push_back(RowFrom(rows[i].toObject(), where));
  }
  const QString at_options = QStringLiteral("options");
  const QJsonObject options = ObjectField(root, {}, at_options);
  session.options.IncludeHidden = BoolField(options, at_options, QStringLiteral("hidden"));
  session.options.ProtectSystem = BoolField(options, at_options, QStringLiteral("protect_system"));
  session.options.ByteCompare = BoolField(options, at_options, QStringLiteral("byte_compare"));
  session.keep_rule = KeepRuleFrom(root);
  session.records = RecordsFrom(root, *number, &session.marks);
  return session;
}

}  // namespace

// Relies on the records of a group standing next to each other, because groups are cut wherever
// the number changes.
QByteArray SessionJson(const Session& session, const QString& program, const QDateTime& saved) {
  fs::JsonValue root = fs::JsonValue::Object();
  root.Set("format", fs::JsonValue::Number(kSessionFormat));
  root.Set("program", fs::JsonValue::Text(program.toStdString()));
  // Converting the time to its own offset leaves the clock reading as it is but makes the ISO text
  // end in that offset, such as +01:00; a plain local time would be written without one.
  root.Set("saved",
           fs::JsonValue::Text(
               saved.toOffsetFromUtc(saved.offsetFromUtc()).toString(Qt::ISODate).toStdString()));
  fs::JsonValue rows = fs::JsonValue::Array();
  for (const engine::CriteriaRow& row : session.rows) rows.Append(RowObject(row));
  root.Set("criteria", std::move(rows));
  fs::JsonValue options = fs::JsonValue::Object();
  options.Set("hidden", fs::JsonValue::Bool(session.options.IncludeHidden));
  options.Set("protect_system", fs::JsonValue::Bool(session.options.ProtectSystem));
  options.Set("byte_compare", fs::JsonValue::Bool(session.options.ByteCompare));
  root.Set("options", std::move(options));
  // Stays empty without a rule, which KeepRuleFrom reads as null and takes for no rule.
  fs::JsonValue rule;
  if (session.keep_rule) {
    rule = fs::JsonValue::Object();
    rule.Set("rule", fs::JsonValue::Text(KeepRuleName(session.keep_rule->kind)));
    if (session.keep_rule->kind == fileops::KeepRuleKind::kInFolder) {
      PutBytes(rule, "folder", session.keep_rule->folder);
    }
    if (session.keep_rule->kind == fileops::KeepRuleKind::kNameMatches) {
      PutBytes(rule, "pattern", session.keep_rule->pattern);
    }
  }
  root.Set("keep_rule", std::move(rule));
  fs::JsonValue groups = fs::JsonValue::Array();
  const std::vector<engine::DuplicateFile>& records = session.records;
  // Walks the list run by run. With group numbers 1, 1, 2, 3, 3 begin goes 0, 2, 3, 5: groups 1
  // and 3 are written, and 2, with a single file, is not.
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin;
    fs::JsonValue files = fs::JsonValue::Array();
    while (end < records.size() && records[end].group == records[begin].group) {
      // The marks may be shorter than the records; a record without an entry counts as unmarked.
      files.Append(FileObject(records[end], end < session.marks.size() && session.marks[end]));
      ++end;
    }
    // A run can shrink to one record when files leave the list. It is dropped, because RecordsFrom
    // refuses the whole session over a group of fewer than two files.
    if (files.Size() >= 2) {
      fs::JsonValue group = fs::JsonValue::Object();
      group.Set("group", fs::JsonValue::Number(records[begin].group));
      // The first record speaks for the run, so all records of a group are expected to have the
      // same size.
      group.Set("size", fs::JsonValue::Number(records[begin].size));
      group.Set("files", std::move(files));
      groups.Append(std::move(group));
    }
    begin = end;
  }
  root.Set("groups", std::move(groups));
  return QByteArray::fromStdString(root.Indented());
}

bool WriteSessionFile(const QString& file_name, const Session& session, QString* error) {
  // QSaveFile would rename its file over a device node or a FIFO, or write through a link.
  if (std::string refused; !platform::MayReplace(gui_common::NativePath(file_name), &refused)) {
    *error = SessionTexts::tr("Cannot save the session \"%1\": %2.")
                 .arg(file_name, QString::fromStdString(refused));
    return false;
  }
  QSaveFile file(file_name);
  // The whole text is built in memory before the file is opened.
  const QByteArray json =
      SessionJson(session, QStringLiteral("Twinsift ") + QLatin1String(product::kVersion),
                  QDateTime::currentDateTime());
  // The steps run in this order and stop at the first failure. Only commit puts the new file in
  // the target's place, so after a failed open or write the earlier session is still there and
  // QSaveFile discards its temporary file.
  if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
    *error =
        SessionTexts::tr("Cannot save the session \"%1\": %2.").arg(file_name, file.errorString());
    return false;
  }
  return true;
}

// The parser's own error gives the message for text that is not JSON; for JSON that is not a valid
// session it comes from Damaged. Either way the reason is left in error_ and nothing is returned.
std::optional<Session> SessionReader::ReadJson(const QByteArray& json) {
  // Clears what an earlier read left, so that after a success the text is empty.
  error_.clear();
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
  if (document.isNull()) {
    error_ = SessionTexts::tr("it is not a session file (%1 at byte %2)")
                 .arg(parse_error.errorString(), QString::number(parse_error.offset));
    return std::nullopt;
  }
  if (!document.isObject()) {
    error_ = SessionTexts::tr("it is not a session file (no object at its top)");
    return std::nullopt;
  }
  // The field readers return plain values and report faults by throwing, so this is the one place
  // where a fault becomes a return value.
  try {
    return SessionFrom(document.object());
  } catch (const Damaged& damaged) {
    error_ = damaged.reason;
    return std::nullopt;
  }
}

std::optional<Session> SessionReader::ReadFile(const QString& file_name) {
  QFile file;
  std::optional<Session> session;
  // Opened only as a regular file: a FIFO would hold the window until someone wrote into it.
  std::string refused;
  // The descriptor belongs to this function until the QFile has opened it; from then on
  // AutoCloseHandle closes it with the file. When that open fails it has to be closed by hand.
  const int fd = platform::OpenOwnFileForReading(gui_common::NativePath(file_name), &refused);
  if (fd < 0) {
    error_ = QString::fromStdString(refused);
  } else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    error_ = file.errorString();
  } else {
    session = ReadJson(file.readAll());
  }
  if (!session) {
    // Wraps whichever reason was set above into one sentence with the file name. Both values go
    // into a single arg call, so a "%2" within the file name is not taken for a placeholder.
    error_ = SessionTexts::tr("Cannot load the session \"%1\": %2.").arg(file_name, error_);
  }
  return session;
}

}  // namespace twinsift::shell
