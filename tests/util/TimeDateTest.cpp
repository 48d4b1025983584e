/*
 * Exercises utl::TimeDate across calendar arithmetic (Julian day numbers, leap years, month
 * lengths), reading fields with and without the stored offset, its fixed text forms, a
 * caller-sized buffer form, and reading the current clock. The text tests use a parameterised
 * fixture, so each TEST_P case runs once per locale parameter. The zone tests change the TZ
 * environment variable, which is process-wide, and a fixture puts it back after each test. Every
 * other test builds its own TimeDate values and shares nothing.
 */
#include "util/TimeDate.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using utl::TimeDate;

// 5 March 2024, 09:03:07.
TimeDate Sample(double offset = 0.0)
{
    // Arguments run month, day, year, hour, minute, seconds, offset, matching the constructor. The
    // offset defaults to zero, so only tests that pass one see shifted fields.
    return TimeDate(3, 5, 2024, 9, 3, 7.0, offset);
}

// A want of 0 marks a date JulianDay rejects. 1900 is divisible by 100 but not 400, so it has no
// 29 February. Day 0, months 0 and 13, and 31 April are also rejected. Year 99 is rejected while
// year 100 is accepted, so JulianDay's lower year bound lies between them. Reference values:
// 1970-01-01 is 2440588 and 2000-02-29 is 2451604.
TEST(TimeDateCalendar, JulianDayTable)
{
    struct Case {
        const char* name;
        unsigned m, d, y;
        std::uint64_t want;
    };
    const Case kCases[] = {
        {"epoch", 1, 1, 1970, 2440588},
        {"leap day 2000", 2, 29, 2000, 2451604},
        {"no leap day 1900", 2, 29, 1900, 0},
        {"year 99", 6, 1, 99, 0},
        {"day 0", 6, 0, 2024, 0},
        {"month 13", 13, 1, 2024, 0},
        {"month 0", 0, 1, 2024, 0},
        {"31 April", 4, 31, 2024, 0},
        {"year 100", 1, 1, 100, 1757585},
    };
    for (const Case& c : kCases) {
        // All cases share one EXPECT line, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeDate::JulianDay(c.m, c.d, c.y), c.want);
    }
}

TEST(TimeDateCalendar, LeapYearsMonthsAndNames)
{
    // Leap rule: divisible by 4, except centuries not divisible by 400. So 2024 and 2000 are leap
    // years, and 1900 and 2023 are not.
    EXPECT_TRUE(TimeDate::IsLeapYear(2024));
    EXPECT_TRUE(TimeDate::IsLeapYear(2000));
    EXPECT_FALSE(TimeDate::IsLeapYear(1900));
    EXPECT_FALSE(TimeDate::IsLeapYear(2023));
    EXPECT_TRUE(TimeDate::DayWithinMonth(2, 29, 2024));
    EXPECT_FALSE(TimeDate::DayWithinMonth(2, 29, 2023));
    // DayWithinMonth checks only the day against the month's length and accepts year 5, unlike
    // JulianDay's year floor.
    EXPECT_TRUE(TimeDate::DayWithinMonth(12, 31, 5));
    EXPECT_FALSE(TimeDate::DayWithinMonth(1, 0, 2024));
    // The result is the number 7, not text. Padding to "07" is done by AsYY.
    EXPECT_EQ(TimeDate::LastTwoDigitsOfYear(2007), 7u);
    EXPECT_STREQ(TimeDate::GetMonthStr(1), "January");
    EXPECT_STREQ(TimeDate::GetMonthStr(12), "December");
}

TEST(TimeDateDeathTest, MonthNameOutsideTheYear)
{
    // The death output is matched against the assertion text, so the range check and its exact
    // wording must stay as they are.
    EXPECT_DEATH(TimeDate::GetMonthStr(0), "Assertion failed: month >= 1 && month <= 12");
    EXPECT_DEATH(TimeDate::GetMonthStr(13), "Assertion failed: month >= 1 && month <= 12");
}

// Walks every day from 1970 through 2100. That includes 2100, a century that is not a leap year.
// JulianDay must rise by exactly one per valid day, starting from the 1970 constant. A time of
// 23:59:59.5 must convert back to the same date, so the last half second must not spill into the
// next day. ASSERT stops at the first bad day instead of reporting tens of thousands.
TEST(TimeDateCalendar, EveryDayFrom1970To2100RoundTrips)
{
    std::uint64_t expectedDay = TimeDate::Consts.mJulianDay1970;
    for (unsigned year = 1970; year <= 2100; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            // The loop ends at the first day DayWithinMonth rejects, so month lengths come from
            // the code under test.
            for (unsigned day = 1; TimeDate::DayWithinMonth(month, day, year); ++day) {
                ASSERT_EQ(TimeDate::JulianDay(month, day, year), expectedDay)
                    << year << "-" << month << "-" << day;
                ++expectedDay;
                const TimeDate t(month, day, year, 23, 59, 59.5);
                unsigned m = 0, d = 0, y = 0;
                t.GetMDY(m, d, y, false);
                // Packing the date as y*10000+m*100+d gives one comparable number, e.g. 2024-03-05
                // becomes 20240305.
                ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
            }
        }
    }
}

TEST(TimeDateCalendar, FieldsOfOneTime)
{
    const TimeDate t(2, 29, 2024, 13, 14, 15.75);
    unsigned m = 0, d = 0, y = 0;
    t.GetMDY(m, d, y, false);
    EXPECT_EQ(std::vector<unsigned>({m, d, y}), std::vector<unsigned>({2, 29, 2024}));

    int hour = -1, minute = -1;
    double second = -1;
    // The pointer form of GetHMS returns whole seconds (15.0). The reference form below keeps the
    // fraction (15.75).
    t.GetHMS(&hour, &minute, &second, false);
    EXPECT_EQ(hour, 13);
    EXPECT_EQ(minute, 14);
    EXPECT_EQ(second, 15.0);

    unsigned h = 0, mi = 0;
    double s = 0;
    t.GetHMS(h, mi, s, false);
    EXPECT_EQ(h, 13u);
    EXPECT_EQ(mi, 14u);
    EXPECT_DOUBLE_EQ(s, 15.75);
}

TEST(TimeDateCalendar, OffsetOnlyWhereAsked)
{
    // An offset of 3600 s moves 23:30 on 31 December 2023 to 00:30 on 1 January 2024. So GetMDY
    // with true rolls over the year, while false and AsYYYYMMDDHHMMSS show the stored, unshifted
    // time.
    const TimeDate t(12, 31, 2023, 23, 30, 0.0, 3600.0);
    unsigned m = 0, d = 0, y = 0;
    t.GetMDY(m, d, y, true);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240101u);
    t.GetMDY(m, d, y, false);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20231231u);
    EXPECT_EQ(t.AsYYYYMMDDHHMMSS(), "20231231233000");
}

TEST(TimeDateCalendar, SettersAndValidity)
{
    TimeDate t(1, 1, 2000, 0, 0, 0.0, 60.0);
    // SetMDY replaces the date and keeps the offset of 60. SetDMYHMS takes the day first (4, 7
    // means 4 July) and resets the offset to 0.
    t.SetMDY(7, 4, 2021);
    EXPECT_EQ(t.AsYYYYMMDDHHMMSS(), "20210704000000");
    EXPECT_EQ(t.Offset(), 60.0);
    t.SetDMYHMS(4, 7, 2021, 18, 30, 5);
    EXPECT_EQ(t.AsYYYYMMDDHHMMSS(), "20210704183005");
    EXPECT_EQ(t.Offset(), 0.0);

    EXPECT_TRUE(t.IsValid());
    EXPECT_FALSE(TimeDate().IsValid());
    EXPECT_FALSE(TimeDate(2, 30, 2024).IsValid());
    // An out-of-range month is accepted by SetMDY and shows up only as IsValid returning false.
    t.SetMDY(13, 1, 2024);
    EXPECT_FALSE(t.IsValid());
}

TEST(TimeDateCalendar, DatesBefore1970CountBack)
{
    const TimeDate t(12, 31, 1969, 23, 0, 0.0);
    // Seconds counts from 1970-01-01 00:00 and goes negative before it. One hour earlier is -3600,
    // and formatting still gives the 1969 date.
    EXPECT_EQ(t.Seconds(), -3600.0);
    EXPECT_EQ(t.AsYYYYMMDDHHMMSS(), "19691231230000");
}

class TimeDateText : public ks::test::LocaleParamTest {};
KS_COMMA_AND_C_LOCALES(TimeDateText);

// Precision is the number of digits after the point, and they are always zeros. 7.9 s prints as
// "07.00", not rounded up to 08. Precision 0 drops the point entirely. Precision 40 still yields
// 40 zeros, so the width is not capped. The offset moves 09:03 to 10:03 only when addOffset is
// true.
TEST_P(TimeDateText, AsIsoString)
{
    struct Case {
        const char* name;
        TimeDate time;
        bool addOffset;
        int precision;
        const char* want;
    };
    const Case kCases[] = {
        {"log line", Sample(), true, 2, "2024-03-05 09:03:07.00"},
        {"midnight", TimeDate(3, 5, 2024), true, 2, "2024-03-05 00:00:00.00"},
        {"precision 0", Sample(), false, 0, "2024-03-05 09:03:07"},
        {"two-digit seconds", TimeDate(3, 5, 2024, 9, 3, 45.0), false, 1, "2024-03-05 09:03:45.0"},
        {"fraction dropped", TimeDate(3, 5, 2024, 9, 3, 7.9), false, 2, "2024-03-05 09:03:07.00"},
        {"offset added", Sample(3600.0), true, 2, "2024-03-05 10:03:07.00"},
        {"offset ignored", Sample(3600.0), false, 2, "2024-03-05 09:03:07.00"},
        {"epoch", TimeDate(1, 1, 1970), false, 3, "1970-01-01 00:00:00.000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.time.AsIsoString(c.addOffset, c.precision), c.want);
    }
    EXPECT_EQ(Sample().AsIsoString(false, 40), "2024-03-05 09:03:07." + std::string(40, '0'));
}

// GetTime overwrites the string's old text ("previous") with hour, minute and second digits plus a
// trailing space. Hours are not zero-padded: 00:30 shows as 12 in 12-hour mode ("123005 ") and as
// 0 in 24-hour mode ("03005 "). 13:15 becomes 1 ("11500 "), and noon stays 12. kLocaleClock
// behaves as 12-hour here, turning 15 into 3. kElapsedHours counts from the epoch: 2 January 1970
// 02:00 is 24 + 2 = 26.
TEST_P(TimeDateText, GetTimeClockModes)
{
    struct Case {
        const char* name;
        TimeDate time;
        int precision;
        unsigned mode;
        const char* want;
    };
    const Case kCases[] = {
        {"12-hour after midnight", TimeDate(3, 5, 2024, 0, 30, 5.0), 0, TimeDate::k12Hour, "123005 "},
        {"24-hour after midnight", TimeDate(3, 5, 2024, 0, 30, 5.0), 0, TimeDate::k24Hour, "03005 "},
        {"12-hour afternoon", TimeDate(3, 5, 2024, 13, 15, 0.0), 0, TimeDate::k12Hour, "11500 "},
        {"12-hour noon", TimeDate(3, 5, 2024, 12, 0, 0.0), 0, TimeDate::k12Hour, "120000 "},
        {"locale clock is 12-hour", TimeDate(3, 5, 2024, 15, 4, 5.0), 0, TimeDate::kLocaleClock, "30405 "},
        {"precision", TimeDate(3, 5, 2024, 15, 4, 5.0), 2, TimeDate::k24Hour, "150405.00 "},
        {"elapsed hours", TimeDate(1, 2, 1970, 2, 0, 0.0), 0, TimeDate::kElapsedHours, "260000 "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string text = "previous";
        // Modes are kept as unsigned in the table and cast back to TimeMode for the call.
        c.time.GetTime(text, c.precision, false, static_cast<TimeDate::TimeMode>(c.mode));
        EXPECT_EQ(text, c.want);
    }
}

TEST(TimeDateBuffer, GetTimeHonoursTheSize)
{
    char full[32];
    // The full form is "DD/MM/YYYY, HH:MM:SS", 20 characters, and the return value excludes the
    // terminator.
    EXPECT_EQ(Sample().GetTime(full, sizeof full), 20);
    EXPECT_STREQ(full, "05/03/2024, 09:03:07");

    std::vector<char> small(9, 'x');
    small.push_back('!');
    // Size counts the terminator: size 8 gives 7 characters plus '\0', and byte 8 keeps its 'x'.
    EXPECT_EQ(Sample().GetTime(small.data(), 8), 7);
    EXPECT_STREQ(small.data(), "05/03/2");
    EXPECT_EQ(small[8], 'x');

    // A zero size or a null buffer returns 0.
    EXPECT_EQ(Sample().GetTime(small.data(), 0), 0);
    EXPECT_EQ(Sample().GetTime(nullptr, 16), 0);
}

TEST(TimeDateForms, FixedTexts)
{
    // The 7200 s offset is stored, but every form below shows the unshifted 09:03:07 fields.
    const TimeDate t = Sample(7200.0);
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    };
    const Case kCases[] = {
        {"separators", t.AsYYYYMMDDHHMMSS('-', ' ', ':'), "2024-03-05 09:03:07"},
        {"YYYYMMDDHHMMSS", t.AsYYYYMMDDHHMMSS(), "20240305090307"},
        {"YYMMDDHHMM", t.AsYYMMDDHHMM(), "2403050903"},
        {"DDMMYYYY", t.AsDDMMYYYY(), "05032024"},
        {"HHMM", t.AsHHMM(), "0903"},
        {"HHMMSS", t.AsHHMMSS(), "090307"},
        {"YY", t.AsYY(), "24"},
        {"YYYY", t.AsYYYY(), "2024"},
        {"MMDD", t.AsMMDD(), "0305"},
        {"DDMM", t.AsDDMM(), "0503"},
        {"HH", t.AsHH(), "09"},
        {"MM", t.AsMM(), "03"},
        {"SS", t.AsSS(), "07"},
        {"DDHHMM", t.AsDDHHMM(), "050903"},
        {"YY of 2007", TimeDate(1, 1, 2007).AsYY(), "07"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }

    std::ostringstream os;
    // The stream overloads return the stream, so output can be chained.
    t.AsHH(os) << ':';
    t.AsMM(os) << ':';
    t.AsSS(os) << ' ';
    t.AsDDHHMM(os);
    EXPECT_EQ(os.str(), "09:03:07 050903");

    utl::AnsiString h, m, s;
    // This overload splits hour, minute and second into three strings.
    t.AsHHMMSS(h, m, s);
    EXPECT_EQ(h + m + s, "090307");
}

TEST(TimeDateForms, InvalidTimeTexts)
{
    // A default TimeDate is invalid. Each form then fills its digit positions with '#', except
    // AsDDHHMM, which uses '-'.
    const TimeDate t;
    EXPECT_EQ(t.AsYYYYMMDDHHMMSS('/', 'T', '.'), "####-##-##-##-##-##");
    EXPECT_EQ(t.AsYYYYMMDDHHMMSS(), std::string(14, '#'));
    EXPECT_EQ(t.AsYYMMDDHHMM(), std::string(10, '#'));
    EXPECT_EQ(t.AsDDMMYYYY(), std::string(8, '#'));
    EXPECT_EQ(t.AsHHMM(), "####");
    EXPECT_EQ(t.AsHHMMSS(), std::string(6, '#'));
    EXPECT_EQ(t.AsDDHHMM(), "------");
}

// Sets TZ for one test and restores it.
class TimeDateZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The optional tells an unset TZ apart from an empty one, so TearDown can restore exactly
        // what was there.
        if (const char* tz = std::getenv("TZ"))
            mSaved = tz;
    }
    void TearDown() override
    {
        if (mSaved)
            setenv("TZ", mSaved->c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library re-read TZ; without it, later local-time conversions could
        // keep the test's zone.
        tzset();
    }
    static void SetZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    std::optional<std::string> mSaved;
};

TEST_F(TimeDateZone, CurrentTimeUnderUtc)
{
    // Under UTC, local time and system time must give identical text and a zero offset.
    SetZone("UTC");
    // Retry when the clock's second turns between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const TimeDate local = TimeDate::GetCurrentLocalTimeDate();
        const TimeDate utc = TimeDate::GetCurrentSystemTimeDate();
        // If time() changed between the two readings, the TimeDates may hold different seconds
        // from the expected text, so the attempt is retried, up to three times.
        if (std::time(nullptr) != before)
            continue;
        std::tm fields{};
        gmtime_r(&before, &fields);
        char want[32];
        // The ".00" suffix matches the zero-filled fraction that AsIsoString prints.
        std::strftime(want, sizeof want, "%Y-%m-%d %H:%M:%S.00", &fields);
        EXPECT_EQ(local.AsIsoString(true, 2), want);
        EXPECT_EQ(utc.AsIsoString(true, 2), want);
        EXPECT_EQ(local.Seconds(), double(before));
        EXPECT_EQ(local.Offset(), 0.0);
        return;
    }
    FAIL() << "clock kept turning";
}

TEST_F(TimeDateZone, LocalTimeFollowsTheZone)
{
    // EST5 has no daylight rule, so local minus UTC is -5 × 3600 = -18000 s on any date. The 2 s
    // tolerance covers the clock turning between the two reads.
    SetZone("EST5"); // UTC-5 all year
    TimeDate local;
    TimeDate utc;
    local.GetLocalTimeDate();
    utc.GetSystemTimeDate();
    EXPECT_NEAR(local.Seconds() - utc.Seconds(), -18000.0, 2.0);
}

} // namespace
