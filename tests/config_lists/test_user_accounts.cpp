// UserAccounts: validity and range rules, the editor operations, the unit's
// pages, the older units' replies, the scrambled file form and the older
// file's "TELUSERS".
#include "common/factory.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/user_config.h"
#include "list_bytes.h"
#include "support/file_builders.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdint>
#include <string>

using namespace tempesta;
using namespace tempesta::config;
using listtest::Image;
using listtest::vec;

namespace {

// The record is 4 head bytes followed by 32 entries of 128 bytes, 4 + 32 * 128 = 4100 in all.
// Entry 3, for example, starts at 4 + 384 = 388.
constexpr size_t kHead = 4;
constexpr size_t E = 128;
constexpr size_t at(size_t index) { return kHead + E * index; }

// The defaults make up an account that passes every validity rule, so a test changes just the
// field it is about. Tests also fill this struct by position, as in Fields{501, 0x0C, 0xE0, 15,
// ...}, so the order of the members matters: swapping two of the uint16_t ones would still compile
// and quietly write other entries.
struct Fields {
    uint16_t number = 600;
    uint16_t interfaces = 0x1F;
    uint16_t permissions = 0xFF;
    uint16_t priority = 5;
    std::string pin = "1234";
    std::string password = "pass1";
    std::string name = "Alice";
    uint32_t county1 = 1001;
};

// One account entry written byte by byte at entry `index` of `r`.
void writeEntry(Image& r, size_t index, const Fields& f)
{
    // Numbers go in low byte first: user number at 0, interfaces at 2, permissions at 4, priority
    // at 6. The PIN starts at 8, the password at 18, the name at 50 and the first of four county
    // numbers at 82. Bytes 98 to 127 are not written here; tests that need them set them
    // separately.
    const size_t o = at(index);
    r.byte(o + 0, uint8_t(f.number)).byte(o + 1, uint8_t(f.number >> 8));
    r.byte(o + 2, uint8_t(f.interfaces)).byte(o + 3, uint8_t(f.interfaces >> 8));
    r.byte(o + 4, uint8_t(f.permissions)).byte(o + 5, uint8_t(f.permissions >> 8));
    r.byte(o + 6, uint8_t(f.priority)).byte(o + 7, uint8_t(f.priority >> 8));
    r.shortString(o + 8, f.pin).shortString(o + 18, f.password).shortString(o + 50, f.name);
    for (int i = 0; i < 4; ++i)
        r.byte(o + 82 + size_t(i), uint8_t(f.county1 >> (8 * i)));
}

// The factory administrator at entry 0, written as the file holds it.
void writeAdministrator(Image& r)
{
    // The number is 500, one below the first number handed to users, and the priority is 31, the
    // highest that sanitize leaves alone.
    Fields a;
    a.number = 500;
    a.interfaces = 31;
    a.permissions = 255;
    a.priority = 31;
    a.pin = factory::value("admin.pin");
    a.password = factory::value("admin.password");
    a.name = factory::value("admin.name");
    a.county1 = 0;
    writeEntry(r, 0, a);
}

Image defaultRecord()
{
    // Count 1 in the first two bytes, then a PIN setting of 4 and a password setting of 4. Entries
    // 1 to 31 stay zero, which is how an empty slot looks.
    Image r(4100);
    r.at(0, "01 00 04 04");
    writeAdministrator(r);
    return r;
}

// A table of the administrator and users 501.. at entries 1..n.
Image tableOf(std::initializer_list<const char*> names)
{
    // The head still says one account while the entries are written; the sanitize call at the end
    // brings the count up to date. The first name gets number 501, PIN "1101" and its own name
    // behind "pw" as password, so the accounts of one table differ in every field that find and
    // conflict look at.
    Image r = defaultRecord();
    size_t i = 1;
    for (const char* n : names) {
        Fields f;
        f.number = uint16_t(500 + i);
        f.name = n;
        f.pin = "1" + std::to_string(100 + i);
        f.password = std::string("pw") + n;
        writeEntry(r, i, f);
        ++i;
    }
    user_accounts::sanitize(r);
    return r;
}

std::string nameAt(std::span<const uint8_t> r, size_t i) { return user_accounts::account(r, i).name; }

}  // namespace

TEST(UserAccounts, FactoryAdministratorSettingsAreBuildValues)
{
    // Only the shape is checked, since the values come from the build. The other tests rely on it:
    // a four-digit PIN passes the PIN rule, and 13 characters fit the password and name fields.
    const std::string pin = factory::value("admin.pin");
    ASSERT_EQ(pin.size(), 4u);
    for (char c : pin)
        EXPECT_TRUE(c >= '0' && c <= '9');
    EXPECT_EQ(factory::value("admin.password").size(), 13u);
    EXPECT_EQ(factory::value("admin.name").size(), 13u);
}

TEST(UserAccounts, DefaultsAreTheHeadAndTheAdministrator)
{
    // The 0xEE filling shows that defaults writes all 4100 bytes; a byte it left out would still
    // hold 0xEE and break the comparison.
    Image r(4100, 0xEE);
    user_accounts::defaults(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());
    // A default record must come through sanitize unchanged, otherwise a fresh configuration would
    // differ after its first check.
    Image s = defaultRecord();
    user_accounts::sanitize(s);
    EXPECT_EQ(s.bytes(), defaultRecord().bytes());
}

TEST(UserAccounts, SanitizeAppliesTheValidityRulesToEachEntry)
{
    struct Case {
        const char* what;
        Fields in;
        bool valid;
        Fields out;  // when valid
    };
    auto with = [](auto change) {
        Fields f;
        change(f);
        return f;
    };
    const Fields base;
    const Case cases[] = {
        {"a plain account stays", base, true, base},
        {"a letter in the PIN's third place leaves two digits", with([](Fields& f) { f.pin = "12a45678"; }), false, {}},
        {"nine digits keep the first eight", with([](Fields& f) { f.pin = "123456789"; }), true,
         with([](Fields& f) { f.pin = "12345678"; })},
        {"the PIN ends at its first non-digit", with([](Fields& f) { f.pin = "1234x"; }), true, base},
        {"three characters before an apostrophe are too few",
         with([](Fields& f) { f.password = "abc'defg"; }),
         false,
         {}},
        {"four characters before an apostrophe count", with([](Fields& f) { f.password = "abcd'efg"; }), true,
         with([](Fields& f) { f.password = "abcd'efg"; })},
        {"a slash in the password", with([](Fields& f) { f.password = "ab/cdef"; }), false, {}},
        {"a grave accent in the name", with([](Fields& f) { f.name = "Al`ice"; }), false, {}},
        {"DEL in the name",
         with([](Fields& f) {
             f.name =
                 "Ali\x7F"
                 "ce";
         }),
         false,
         {}},
        {"a byte above 127 in the name",
         with([](Fields& f) {
             f.name =
                 "Al\xC3\xA9"
                 "ce";
         }),
         false,
         {}},
        {"user number 499", with([](Fields& f) { f.number = 499; }), false, {}},
        {"user number 1000", with([](Fields& f) { f.number = 1000; }), false, {}},
        {"user number 999", with([](Fields& f) { f.number = 999; }), true, with([](Fields& f) { f.number = 999; })},
        {"priority 32 becomes 15", with([](Fields& f) { f.priority = 32; }), true,
         with([](Fields& f) { f.priority = 15; })},
        {"priority 31 stays", with([](Fields& f) { f.priority = 31; }), true, with([](Fields& f) { f.priority = 31; })},
        {"interface and permission masks", with([](Fields& f) {
             f.interfaces = 0xFFFF;
             f.permissions = 0xFFFF;
         }),
         true, base},
        {"a county outside 1000-99999 becomes 0", with([](Fields& f) { f.county1 = 999; }), true,
         with([](Fields& f) { f.county1 = 0; })},
    };
    for (const Case& c : cases) {
        Image r = defaultRecord();
        writeEntry(r, 3, c.in);
        r.at(at(3) + 98, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10")  // carried
            .at(at(3) + 114, "FF FF FF FF FF FF FF FF FF FF")                // cleared
            .at(at(3) + 124, "78 56 34 12");                                 // file key, cleared
        user_accounts::sanitize(r);

        Image want = defaultRecord();
        if (c.valid) {
            writeEntry(want, 3, c.out);
            want.at(at(3) + 98, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
            want.at(0, "02 00");
        }
        EXPECT_EQ(r.bytes(), want.bytes()) << c.what;
    }
}

TEST(UserAccounts, SanitizeKeepsTheAdministratorAndTheHeadInRange)
{
    Image r(4100);
    r.at(0, "09 00 03 20");  // count wrong, PIN setting 3, password setting 32
    user_accounts::sanitize(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());

    Image s = defaultRecord();
    s.at(0, "00 00 08 1F");
    writeEntry(s, 0, Fields{});  // a valid entry 0 stays as it is
    user_accounts::sanitize(s);
    EXPECT_EQ(s.bytes()[2], 8);
    EXPECT_EQ(s.bytes()[3], 31);
    EXPECT_EQ(nameAt(s, 0), "Alice");
    EXPECT_EQ(s.bytes()[0], 1);
}

TEST(UserAccounts, NextFreeUserNumber)
{
    Image r = defaultRecord();
    EXPECT_EQ(user_accounts::nextFreeUserNumber(r), 501);
    writeEntry(r, 1, Fields{999});
    EXPECT_EQ(user_accounts::nextFreeUserNumber(r), 501);  // after 999 comes 501
    writeEntry(r, 2, Fields{501});
    writeEntry(r, 3, Fields{502});
    EXPECT_EQ(user_accounts::nextFreeUserNumber(r), 503);  // numbers in use are skipped
    Image s = defaultRecord();
    writeEntry(s, 5, Fields{700});
    EXPECT_EQ(user_accounts::nextFreeUserNumber(s), 701);
}

TEST(UserAccounts, RemovingAnAccountCompactsTheOthers)
{
    Image r = tableOf({"Anna", "Bert", "Carl", "Dora", "Emil"});
    ASSERT_TRUE(user_accounts::removeAt(r, 3));
    EXPECT_EQ(nameAt(r, 1), "Anna");
    EXPECT_EQ(nameAt(r, 2), "Bert");
    EXPECT_EQ(nameAt(r, 3), "Dora");
    EXPECT_EQ(nameAt(r, 4), "Emil");
    EXPECT_EQ(user_accounts::account(r, 5).userNumber, 0);
    EXPECT_EQ(r.bytes()[0], 5);  // administrator and four users

    EXPECT_TRUE(user_accounts::remove(r, 0, "Dora", ""));
    EXPECT_EQ(nameAt(r, 3), "Emil");
    EXPECT_TRUE(user_accounts::remove(r, 501, "", ""));
    EXPECT_EQ(nameAt(r, 1), "Bert");
    EXPECT_FALSE(user_accounts::remove(r, 0, "Nobody", ""));
    EXPECT_FALSE(user_accounts::removeAt(r, 32));
}

TEST(UserAccounts, RemovingTheAdministratorBringsBackTheFactoryAccount)
{
    Image r = tableOf({"Anna"});
    // Puts a valid account other than the factory one at entry 0, so that its return after the
    // removal can be seen.
    writeEntry(r, 0, Fields{500});
    user_accounts::sanitize(r);
    ASSERT_EQ(nameAt(r, 0), "Alice");
    // Entry 0 must not be filled by moving the users forward: Anna stays at 1 and the factory
    // account takes the free place.
    ASSERT_TRUE(user_accounts::removeAt(r, 0));
    EXPECT_EQ(nameAt(r, 0), factory::value("admin.name"));
    EXPECT_EQ(nameAt(r, 1), "Anna");
}

TEST(UserAccounts, CompactMovesValidEntriesForwardAndKeepsTheAdministratorFirst)
{
    Image r(4100);  // no administrator, holes, one invalid entry
    Fields a{510};
    a.name = "Gina";
    writeEntry(r, 4, a);
    Fields bad{511};
    bad.pin = "12";
    writeEntry(r, 6, bad);
    Fields b{512};
    b.name = "Hugo";
    writeEntry(r, 9, b);
    user_accounts::compact(r);
    EXPECT_EQ(nameAt(r, 0), factory::value("admin.name"));
    EXPECT_EQ(nameAt(r, 1), "Gina");
    EXPECT_EQ(nameAt(r, 2), "Hugo");
    for (size_t i = 3; i < 32; ++i)
        EXPECT_EQ(user_accounts::account(r, i).userNumber, 0) << i;
    EXPECT_EQ(r.bytes()[0], 3);
}

TEST(UserAccounts, FindAndConflict)
{
    const Image r = tableOf({"Anna", "Bert"});  // PINs 1101 and 1102, passwords pwAnna, pwBert
    EXPECT_EQ(user_accounts::find(r, 502, "", "", ""), 2);
    EXPECT_EQ(user_accounts::find(r, 503, "Anna", "", ""), -1);  // the number decides
    EXPECT_EQ(user_accounts::find(r, 0, "Bert", "", ""), 2);
    EXPECT_EQ(user_accounts::find(r, 0, "Ann", "1101", ""), 1);  // a short name is passed over
    EXPECT_EQ(user_accounts::find(r, 0, "", "", "pwBert"), 2);

    EXPECT_EQ(user_accounts::conflict(r, 0, "Bert", "9999", "other", 1), 2);
    EXPECT_EQ(user_accounts::conflict(r, 0, "Bert", "9999", "other", 2), -1);  // itself
    EXPECT_EQ(user_accounts::conflict(r, 0, "Zora", "1101", "other", -1), 1);
    EXPECT_EQ(user_accounts::conflict(r, 0, "Zora", "9999", "pwAnna", -1), 1);
    EXPECT_EQ(user_accounts::conflict(r, 501, "Zora", "9999", "other", -1), 1);
    EXPECT_EQ(user_accounts::conflict(r, 0, "Zora", "9999", "other", -1), -1);
}

TEST(UserAccounts, PutNewAccountsAndChangedOnes)
{
    Image r = tableOf({"Anna", "Bert"});
    user_accounts::Account a;
    a.userNumber = 777;  // ignored: new accounts get the next free number
    a.interfaces = 0x10;
    a.permissions = 0x60;
    a.priority = 3;
    a.pin = "5555";
    a.password = "secret";
    a.name = "Cleo";
    EXPECT_EQ(user_accounts::put(r, a), 3);
    EXPECT_EQ(user_accounts::account(r, 3).userNumber, 503);

    // Same PIN as Anna's: takes her place with a fresh number.
    a.pin = "1101";
    a.name = "Dirk";
    a.password = "other";
    EXPECT_EQ(user_accounts::put(r, a), 1);
    EXPECT_EQ(nameAt(r, 1), "Dirk");
    EXPECT_EQ(user_accounts::account(r, 1).userNumber, 504);

    // With an index the number already there stays.
    a.name = "Eddy";
    EXPECT_EQ(user_accounts::put(r, a, 2), 2);
    EXPECT_EQ(user_accounts::account(r, 2).userNumber, 502);
    EXPECT_EQ(nameAt(r, 2), "Eddy");

    // The administrator's PIN never makes a new account replace entry 0.
    a.pin = factory::value("admin.pin");
    a.password = "another";
    a.name = "Fred";
    EXPECT_EQ(user_accounts::put(r, a), 4);
    EXPECT_EQ(nameAt(r, 0), factory::value("admin.name"));

    a.name = "Gus";  // too short a name
    EXPECT_EQ(user_accounts::put(r, a), -1);
    EXPECT_EQ(user_accounts::put(r, a, 32), -1);
}

// Recipient lists point at user numbers: an account that replaces another must
// not inherit a number that was ever the replaced one's.
TEST(UserAccounts, AReplacingAccountNeverTakesTheReplacedNumber)
{
    Image r = tableOf({"Anna", "Bert"});  // Bert holds the highest number, 502
    user_accounts::Account a;
    a.interfaces = 0x10;
    a.permissions = 0x60;
    a.priority = 3;
    a.pin = "1102";  // Bert's PIN
    a.password = "brandnew";
    a.name = "Carla";
    EXPECT_EQ(user_accounts::put(r, a), 2);
    EXPECT_EQ(nameAt(r, 2), "Carla");
    EXPECT_EQ(user_accounts::account(r, 2).userNumber, 503);

    // An edit by index onto a slot with no account has no number to keep.
    const auto before = r.bytes();
    a.pin = "4321";
    a.password = "elsewhere";
    a.name = "Dora";
    EXPECT_EQ(user_accounts::put(r, a, 5), -1);
    EXPECT_EQ(r.bytes(), before);
}

TEST(UserAccounts, AFullTableRefusesNewAccounts)
{
    Image r = defaultRecord();
    // Fills slots 1 to 31 with numbers 501 to 531, PINs 2001 to 2031 and matching passwords and
    // names, all different from one another.
    for (size_t i = 1; i < 32; ++i) {
        Fields f{uint16_t(500 + i)};
        f.pin = std::to_string(2000 + i);
        f.password = "pw" + std::to_string(2000 + i);
        f.name = "user" + std::to_string(i);
        writeEntry(r, i, f);
    }
    user_accounts::sanitize(r);
    ASSERT_EQ(user_accounts::validCount(r), 32u);
    // Nothing here matches an existing account, so put cannot replace one and must look for an
    // empty slot, of which there is none.
    user_accounts::Account a;
    a.pin = "9876";
    a.password = "fresh1";
    a.name = "Newcomer";
    const auto before = r.bytes();
    EXPECT_EQ(user_accounts::put(r, a), -1);
    EXPECT_EQ(r.bytes(), before);
}

TEST(UserAccounts, UserListText)
{
    const Image r = tableOf({"Anna", "Bert"});
    // The text follows the order of the list, not of the table. 1001 is no user number and 650
    // belongs to no account; both are left out without a gap or a placeholder.
    const std::array<uint32_t, 4> list = {502, 1001, 501, 650};
    EXPECT_EQ(user_accounts::userListText(r, list), "Bert, Anna");
    // An empty list and a list holding just 0 both stand for everybody.
    EXPECT_EQ(user_accounts::userListText(r, {}), "All Users");
    const std::array<uint32_t, 1> all = {0};
    EXPECT_EQ(user_accounts::userListText(r, all), "All Users");
}

TEST(UserAccounts, EncodeFirstPage)
{
    Image r = defaultRecord();
    Fields f{501, 0x0C, 0xE0, 15, "24680", "Pass word", "Operator One", 6037};
    writeEntry(r, 1, f);
    r.at(at(1) + 86, "9F860100");                                         // second county 99999
    r.at(at(1) + 98, "11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00");  // carried as they are
    r.at(at(1) + 124, "01 02 03 04");                                     // the file key stays home

    const QByteArray got = user_accounts::encode(r, 0, 3);
    const std::string pin = factory::value("admin.pin");
    const std::string pw = factory::value("admin.password");
    const std::string name = factory::value("admin.name");
    Image want(8 + 3 * 128);
    want.at(0, "00 00 00 03  00 02 04 04");
    want.at(8, "01 F4 00 1F 00 FF 00 1F").chars(8 + 8, pin).chars(8 + 18, pw).chars(8 + 50, name);
    const size_t s1 = 8 + 128;
    want.at(s1, "01 F5 00 0C 00 E0 00 0F")
        .chars(s1 + 8, "24680")
        .chars(s1 + 18, "Pass word")
        .chars(s1 + 50, "Operator One")
        .at(s1 + 82, "00 00 17 95  00 01 86 9F  00 00 00 00  00 00 00 00")
        .at(s1 + 98, "11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00");
    // Slot 2: no account, all zero.
    EXPECT_EQ(vec(got), want.bytes());
}

TEST(UserAccounts, EncodeSecondHalfHasNoAccountHead)
{
    Image r = defaultRecord();
    // Entry 16 is the first one of this page, so it comes straight after the head.
    writeEntry(r, 16, Fields{650, 1, 2, 3, "4321", "abcd", "Night Shift", 0});
    const QByteArray got = user_accounts::encode(r, 16, 16);
    ASSERT_EQ(got.size(), 4 + 16 * 128);
    // Without the account head just the first index and the number of entries remain, both 16, and
    // entries begin at byte 4. User number 650 is 02 8A.
    Image want(4 + 16 * 128);
    want.at(0, "00 10 00 10");
    want.at(4, "02 8A 00 01 00 02 00 03").chars(4 + 8, "4321").chars(4 + 18, "abcd").chars(4 + 50, "Night Shift");
    EXPECT_EQ(vec(got), want.bytes());

    // 16 + 17 would run past entry 31. The next call stays inside the table and is refused all the
    // same, so the size of a page has its own limit. A page of no entries is refused too; in each
    // case the result is empty.
    EXPECT_TRUE(user_accounts::encode(r, 16, 17).isEmpty());
    EXPECT_TRUE(user_accounts::encode(r, 0, 32).isEmpty());
    EXPECT_TRUE(user_accounts::encode(r, 0, 0).isEmpty());
}

TEST(UserAccounts, DecodeFirstPage)
{
    Image d(4 + 2 * 128);
    d.at(0, "00 07 06 0A");  // the unit's count, PIN and password settings
    d.at(4, "01 F4 00 1F 00 FF 00 1F").chars(4 + 8, "1357").chars(4 + 18, "Master key").chars(4 + 50, "Chief Engineer");
    const size_t s1 = 4 + 128;
    d.at(s1, "02 0D 00 3F 01 FF 00 30")
        .chars(s1 + 8, "98765x21")  // PIN ends at the letter
        .chars(s1 + 18,
               "night\x01"
               "owl")  // password ends at the control character
        .chars(s1 + 50, "Night Operator")
        .at(s1 + 82, "00 00 03 E9  00 00 03 E7")
        .at(s1 + 98, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10")
        .at(s1 + 114, "FF FF FF FF");

    Image r = defaultRecord();
    ASSERT_TRUE(user_accounts::decode(r, 0, 2, d.qbytes()));

    Image want(4100);
    want.at(0, "02 00 06 0A");
    writeEntry(want, 0, Fields{500, 0x1F, 0xFF, 31, "1357", "Master key", "Chief Engineer", 0});
    writeEntry(want, 1, Fields{525, 0x1F, 0xFF, 15, "98765", "night", "Night Operator", 1001});
    want.at(at(1) + 98, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    EXPECT_EQ(r.bytes(), want.bytes());
}

TEST(UserAccounts, DecodeNeedsEveryByteOfItsPage)
{
    // The first two replies are one byte short, with the 4 head bytes counted for the page at 0
    // alone. The third has all its bytes but would need entries 20 to 35 of a table that ends at
    // 31.
    Image r = defaultRecord();
    const auto before = r.bytes();
    EXPECT_FALSE(user_accounts::decode(r, 0, 16, QByteArray(4 + 16 * 128 - 1, '\0')));
    EXPECT_FALSE(user_accounts::decode(r, 16, 16, QByteArray(16 * 128 - 1, '\0')));
    EXPECT_FALSE(user_accounts::decode(r, 20, 16, QByteArray(16 * 128, '\0')));
    EXPECT_EQ(r.bytes(), before);
    // The second half carries no head.
    Image d(16 * 128);
    d.at(0, "02 8A 00 10 00 20 00 01").chars(8, "7777").chars(18, "lateshift").chars(50, "Late Shift");
    // Entries outside the page are left alone: the administrator is still there, and together with
    // entry 16 makes the count 2.
    ASSERT_TRUE(user_accounts::decode(r, 16, 16, d.qbytes()));
    EXPECT_EQ(nameAt(r, 16), "Late Shift");
    EXPECT_EQ(user_accounts::account(r, 16).userNumber, 650);
    EXPECT_EQ(r.bytes()[0], 2);
}

TEST(UserAccounts, OlderUnitsAccountReply)
{
    // The 72-byte reply has the PIN at 0, one county at 8, high byte first, and the name at 40.
    // The name ends at the control character, so "junk" is not taken.
    Image reply(72);
    reply.chars(0, "4321").at(8, "00 00 17 95").chars(40, "Weather Desk").byte(52, 0x01).chars(53, "junk");
    Image r = defaultRecord();
    ASSERT_TRUE(user_accounts::decodeOlder(r, 1, reply.qbytes()));
    Image want = defaultRecord();
    want.at(0, "02 00");
    // The test's reply has no password and no rights set, so the PIN serves as password too, and
    // interfaces 12, permissions 224 and priority 15 are filled in.
    writeEntry(want, 1, Fields{501, 12, 224, 15, "4321", "4321", "Weather Desk", 6037});
    EXPECT_EQ(r.bytes(), want.bytes());

    const auto before = r.bytes();
    // "43a1" leaves two digits and "Wx" is two characters, both too short. The last two calls use
    // the good reply with index 0, the administrator's place, and index 25; both are refused. None
    // of these attempts may change the record.
    Image letter(72);
    letter.chars(0, "43a1").chars(40, "Weather Desk");
    EXPECT_FALSE(user_accounts::decodeOlder(r, 2, letter.qbytes()));
    Image shortName(72);
    shortName.chars(0, "4321").chars(40, "Wx");
    EXPECT_FALSE(user_accounts::decodeOlder(r, 2, shortName.qbytes()));
    EXPECT_FALSE(user_accounts::decodeOlder(r, 2, reply.qbytes().left(71)));
    EXPECT_FALSE(user_accounts::decodeOlder(r, 0, reply.qbytes()));
    EXPECT_FALSE(user_accounts::decodeOlder(r, 25, reply.qbytes()));
    EXPECT_EQ(r.bytes(), before);
}

TEST(UserAccounts, ScrambledFileBlockReadsBackAndCompacts)
{
    // Keystream of the scrambler, straight from the build's table.
    auto scramble = [](std::span<uint8_t> b, uint32_t key) {
        // The low 10 bits of the key choose the starting place, and the position wraps after 1023.
        // Key 0x1234567 starts at 0x167, so the first byte is combined with t[359] and t[1383].
        // Since this is an exclusive or, running it again with the same key restores the bytes.
        const auto& t = factory::kSimpleCryptoTable;
        uint32_t p = key & 0x3FF;
        for (uint8_t& x : b) {
            x ^= uint8_t(t[p] ^ t[p + 1024]);
            p = (p + 1) & 0x3FF;
        }
    };
    Image plain = defaultRecord();
    plain.at(0, "02 00");
    writeEntry(plain, 5, Fields{640, 0x10, 0x80, 7, "8642", "scrambled!", "Far Entry", 1003});
    Image file = plain;
    const std::array<uint32_t, 32> keys = [] {
        std::array<uint32_t, 32> k{};
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = 0x1234567u * uint32_t(i + 1);
        return k;
    }();
    // Each entry has its own key, stored unscrambled in its last 4 bytes, low byte first, and just
    // the 124 bytes before it are scrambled. Empty entries are scrambled too and no longer look
    // empty, so a reader must restore an entry before it judges it. The 4-byte record head stays
    // plain.
    for (size_t i = 0; i < 32; ++i) {
        for (int b = 0; b < 4; ++b)
            file.byte(at(i) + 124 + size_t(b), uint8_t(keys[i] >> (8 * b)));
        scramble(std::span<uint8_t>(file.bytes()).subspan(at(i), 124), keys[i]);
    }
    // Makes sure that the scrambling changed something; otherwise the test could pass with a
    // reader that does nothing.
    ASSERT_NE(file.bytes(), plain.bytes());

    testsupport::Bytes c = testsupport::currentHeader();
    testsupport::block(c, 0x61635453, 0x70704C45, 1, file.qbytes());
    c.fill(64);
    ConfigImage image;
    // Reading comes first and compacting second, because validity can be judged only on restored
    // entries. The account then moves from entry 5 to entry 1 and keeps its number 640, and the
    // stored keys are gone from the result.
    readSection(image, ContainerBytes(c.d), Section::UserAccounts);
    user_accounts::compactHook(image);

    Image want = defaultRecord();
    want.at(0, "02 00");
    writeEntry(want, 1, Fields{640, 0x10, 0x80, 7, "8642", "scrambled!", "Far Entry", 1003});
    const auto got = image.record(Section::UserAccounts);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want.bytes());
}

TEST(UserAccounts, FieldsNeverShowPinsOrPasswords)
{
    Image r = tableOf({"Anna"});
    const QJsonObject o = user_accounts::fields(r);
    // The whole JSON text is searched, so a PIN or password would be found under whatever key it
    // was placed.
    const QByteArray json = QJsonDocument(o).toJson();
    EXPECT_FALSE(json.contains("pwAnna"));
    EXPECT_FALSE(json.contains("1101"));
    EXPECT_FALSE(json.contains(QByteArray::fromStdString(factory::value("admin.password"))));
    // The list holds the two valid accounts, not all 32 slots, with the administrator first.
    const QJsonArray a = o["accounts"].toArray();
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1].toObject()["name"].toString(), "Anna");
    EXPECT_EQ(a[1].toObject()["userNumber"].toInt(), 501);
    EXPECT_EQ(a[1].toObject()["password"].toString(), "***");
    EXPECT_EQ(o["validAccounts"].toInt(), 2);
}

TEST(UserAccounts, LegacyTelUsersMakeAccountsAndHandOverTheirNumbers)
{
    QByteArray rows(24 * 72, '\0');
    auto row = [&](int i, uint32_t pin, uint8_t number, uint32_t county, const std::string& name) {
        testsupport::Bytes b;
        b.u32(pin << 3).u8(number).fill(3).u32(county).fill(28).shortString(name, 31);
        ASSERT_EQ(b.d.size(), 72);
        rows.replace(i * 72, 72, b.d);
    };
    row(0, 1234, 1, 1001, "Morning Crew");
    row(1, 55, 2, 0, "Night Desk");       // PIN 0055
    row(2, 4321, 0, 1001, "Unused Row");  // byte 4 outside 1-24
    row(3, 4321, 4, 1001, "X");           // one-character name
    row(4, 9999, 5, 1003, "Ab/");         // too short once checked: no account, no number
    row(5, 12345, 6, 6037, "Long Pin");   // five digits keep the low four; 503 is free again

    QByteArray counties(64 * 98, '\0');
    testsupport::Bytes c0;
    c0.u32(6037).u32(0).u16(0x1FF);
    counties.replace(0, c0.d.size(), c0.d);

    testsupport::Bytes f = testsupport::legacyHeader("Aurorine PC CONFIG DATABASE", 6, 0x50, 3);
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(0x50).fill(265);
    testsupport::legacyEntry(f, "MAININFO", mainInfo.d);
    testsupport::legacyEntry(f, "COUNTIES", counties);
    testsupport::legacyEntry(f, "TELUSERS", rows);
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);

    ConfigImage image;
    LegacySideData side;
    county_table::convertLegacy(image, *file, 0x00060050, side);
    user_accounts::convertLegacy(image, *file, 0x00060050, side);
    const auto r = image.record(Section::UserAccounts);

    Image want = defaultRecord();
    want.at(0, "04 00");
    want.at(at(0) + 82, "95 17 00 00");  // the administrator's first county: the county of license
    writeEntry(want, 1, Fields{501, 12, 224, 15, "1234", "1234", "Morning Crew", 1001});
    writeEntry(want, 2, Fields{502, 12, 224, 15, "0055", "0055", "Night Desk", 0});
    writeEntry(want, 3, Fields{503, 12, 224, 15, "2345", "2345", "Long Pin", 6037});
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), want.bytes());

    Image sideWant(128);
    sideWant.at(0, "F5010000 F6010000").at(20, "F7010000");
    EXPECT_EQ(std::vector<uint8_t>(side.fromUsers.begin(), side.fromUsers.end()), sideWant.bytes());
    EXPECT_EQ(user_accounts::legacyRowUserNumber(side, 5), 503u);
    EXPECT_EQ(user_accounts::legacyRowUserNumber(side, 4), 0u);
}

TEST(UserAccounts, LegacyWithoutTelUsersKeepsTheAdministratorWithTheLicenseCounty)
{
    // The county table is present but TELUSERS is not, so the administrator's county has to be set
    // even when there are no users to convert.
    QByteArray counties(64 * 98, '\0');
    testsupport::Bytes c0;
    c0.u32(1003);
    counties.replace(0, c0.d.size(), c0.d);
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0x50, 2);
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(0x50).fill(265);
    testsupport::legacyEntry(f, "MAININFO", mainInfo.d);
    testsupport::legacyEntry(f, "COUNTIES", counties);
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);
    ConfigImage image;
    LegacySideData side;
    county_table::convertLegacy(image, *file, 0x00060050, side);
    user_accounts::convertLegacy(image, *file, 0x00060050, side);
    Image want = defaultRecord();
    // 1003 is 0x3EB, stored low byte first. Apart from this county the record is the default one,
    // with count 1.
    want.at(at(0) + 82, "EB 03 00 00");
    const auto r = image.record(Section::UserAccounts);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), want.bytes());
    // With no old rows, a lookup gives 0, the same answer as for a row that was dropped.
    EXPECT_EQ(user_accounts::legacyRowUserNumber(side, 0), 0u);
}
