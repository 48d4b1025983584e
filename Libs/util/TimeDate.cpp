/*
 * Converts between calendar fields and seconds counted from 1970-01-01. JulianDay turns a month,
 * day and year into a day number by a count that starts in March; the constructor and SecondsOf
 * subtract the 1970 day number from it and add the clock time. FieldsOf runs the same count
 * backwards to rebuild year, month, day, hour, minute and second, and the text forms read their
 * fields through it. Integers go through Format and seconds through SecondsText, so no locale
 * decimal mark enters, while GetTime takes its separators and suffixes from the locale. The
 * current time comes from boost's second clock, local or universal, in whole seconds.
 */
#include "util/TimeDate.h"

#include "Base/Assert.h"
#include "sys/LocaleInfo.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iomanip>
#include <ostream>

namespace utl {

namespace {

constexpr std::int64_t kJulianDayBeforeYear0 = 1721119;
constexpr double kSecondsPerDay = 86400.0;

const char* const kMonthNames[12] = {"January",
                                     "February",
                                     "March",
                                     "April",
                                     "May",
                                     "June",
                                     "July",
                                     "August",
                                     "September",
                                     "October",
                                     "November",
                                     "December"};

// The attribute lets the compiler check the arguments against the format as it does for printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Integers only, so the text does not depend on the locale.
std::string Format(const char* format, ...)
{
    // vsnprintf cuts text beyond 95 characters and always ends the buffer with a NUL.
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The whole seconds with a leading '0' below 10 and the given number of decimals
// (always zeros); written without printf so that a decimal comma cannot appear.
std::string SecondsText(double second, int precision)
{
    // Values below 1 become 0, and to_chars then pads the whole second with zero decimals: 7.9
    // with precision 2 gives "7.00", and the leading '0' makes it "07.00"; with precision 0 it
    // gives "07".
    const double whole = second < 1.0 ? 0.0 : std::trunc(second);
    const int decimals = precision < 0 ? 6 : precision; // as printf takes a negative precision
    // The buffer is 32 bytes longer than the decimals, ample for a whole second below 60 and its
    // point; resize then cuts the text to what to_chars wrote.
    std::string text(static_cast<size_t>(decimals) + 32, '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), whole, std::chars_format::fixed, decimals);
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return whole < 10.0 ? "0" + text : text;
}

// The result is negative for dates before 1970; an invalid date has JulianDay 0, and the
// constructor checks for that before calling this.
std::int64_t DaysSince1970(unsigned month, unsigned day, unsigned year)
{
    return static_cast<std::int64_t>(TimeDate::JulianDay(month, day, year))
        - static_cast<std::int64_t>(TimeDate::Consts.mJulianDay1970);
}

std::string Hashes(size_t count)
{
    return std::string(count, '#');
}

} // namespace

const unsigned char TimeDate::DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A date that JulianDay rejects leaves mSeconds at its +infinity default, which IsValid reports as
// invalid. Hour, minute and seconds are not range-checked, so 25 hours carries into the next day.
TimeDate::TimeDate(unsigned month, unsigned day, unsigned year, unsigned hour, unsigned minute,
                   double seconds, double offset)
    : mOffset(offset)
{
    if (JulianDay(month, day, year) != 0)
        mSeconds = (double(hour) * 60 + minute) * 60 + seconds
            + double(DaysSince1970(month, day, year)) * kSecondsPerDay;
}

std::uint64_t TimeDate::JulianDay(unsigned month, unsigned day, unsigned year)
{
    if (day == 0 || year < 100 || !DayWithinMonth(month, day, year))
        return 0;
    std::uint64_t m = month;
    std::uint64_t y = year;
    // Months are counted from March, so that February and its leap day come last in the count;
    // January 1970 becomes m 10 of year 1969.
    if (m < 3) {
        y -= 1;
        m += 9;
    } else {
        m -= 3;
    }
    // c is the number of whole centuries and a the year within the century.
    const std::uint64_t c = y / 100;
    const std::uint64_t a = y % 100;
    // 146097 days per 400 years and 1461 days per 4 years, each divided by 4, count the days of
    // whole centuries and years with their leap days, and (153m+2)/5 counts the days of the months
    // since March. For 1970-01-01: 693960 + 25202 + 306 + 1 + 1721119 = 2440588, which equals
    // Consts.mJulianDay1970.
    return (146097 * c) / 4 + (1461 * a) / 4 + (153 * m + 2) / 5 + day + kJulianDayBeforeYear0;
}

bool TimeDate::DayWithinMonth(unsigned month, unsigned day, unsigned year)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    const unsigned days = DaysInMonth[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
    return day <= days;
}

bool TimeDate::IsLeapYear(unsigned year)
{
    // For example, 1900 is not a leap year and 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned TimeDate::LastTwoDigitsOfYear(unsigned year)
{
    return year % 100;
}

const char* TimeDate::GetMonthStr(unsigned month)
{
    KS_ASSERT(month >= 1 && month <= 12);
    return kMonthNames[month - 1];
}

TimeDate TimeDate::GetCurrentLocalTimeDate()
{
    TimeDate now;
    now.GetBoostLocalTimeDate();
    return now;
}

TimeDate TimeDate::GetCurrentSystemTimeDate()
{
    TimeDate now;
    now.GetBoostSystemTimeDate();
    return now;
}

void TimeDate::SetMDY(unsigned month, unsigned day, unsigned year)
{
    // The offset is kept across the rebuild at midnight; an invalid date still makes the whole
    // time invalid.
    const double offset = mOffset;
    *this = TimeDate(month, day, year);
    mOffset = offset;
}

// Unlike SetMDY, this resets the offset to 0, and it takes the day before the month.
void TimeDate::SetDMYHMS(unsigned day, unsigned month, unsigned year, unsigned hour, unsigned minute,
                         unsigned second)
{
    *this = TimeDate(month, day, year, hour, minute, second, 0.0);
}

void TimeDate::GetLocalTimeDate()
{
    GetBoostLocalTimeDate();
}

void TimeDate::GetSystemTimeDate()
{
    GetBoostSystemTimeDate();
}

namespace {

// Uses the same 1970 day count as the constructor, so times from the clock and from fields agree;
// any fraction of a second is dropped.
double SecondsOf(const boost::posix_time::ptime& time)
{
    const auto date = time.date().year_month_day();
    const auto clock = time.time_of_day();
    const std::int64_t days = DaysSince1970(date.month, date.day, date.year);
    return double(days) * kSecondsPerDay
        + double(clock.hours() * 3600 + clock.minutes() * 60 + clock.seconds());
}

} // namespace

// Only mSeconds changes here; the offset keeps its value.
void TimeDate::GetBoostLocalTimeDate()
{
    mSeconds = SecondsOf(boost::posix_time::second_clock::local_time());
}

void TimeDate::GetBoostSystemTimeDate()
{
    mSeconds = SecondsOf(boost::posix_time::second_clock::universal_time());
}

bool TimeDate::IsValid() const
{
    // False for +infinity, which is both the default and the result of an invalid date, and false
    // for NaN.
    return mSeconds < std::numeric_limits<double>::infinity();
}

double TimeDate::Time(bool addOffset) const
{
    return addOffset ? mSeconds + mOffset : mSeconds;
}

// The calendar fields of t; all 0 for a time that is no date (not finite, or
// beyond the calendar). Days before 1970 count back from its day number.
TimeDate::Fields TimeDate::FieldsOf(double t) const
{
    Fields f{0, 0, 0, 0, 0, 0.0};
    if (!std::isfinite(t))
        return f;
    // floor keeps the time of day non-negative before 1970: t = -1 gives day -1 and a dayTime of
    // 86399, which is 23:59:59.
    const double days = std::floor(t / kSecondsPerDay);
    // Day -719468 is 1 March of year 0, where the count below is 1, so earlier times are rejected;
    // the upper bound keeps the year within unsigned range.
    if (days < -719468.0 || days > 1e9)
        return f;
    const double dayTime = t - days * kSecondsPerDay;
    f.mHour = static_cast<int>(std::fmod(dayTime / 3600, 24));
    f.mMinute = static_cast<int>(std::fmod(dayTime / 60, 60));
    f.mSecond = std::fmod(dayTime, 60);

    // j is JulianDay's count without its offset, so 1970-01-01 gives 719469.
    std::int64_t j = static_cast<std::int64_t>(Consts.mJulianDay1970) - kJulianDayBeforeYear0
        + static_cast<std::int64_t>(days);
    // Tracing 719469: c = 19; the remainder 102032 with its low bits set becomes 102035; then a =
    // 69, e = 307, m = 10 and day = 1. Month 10 then turns into January, and year 1969 into 1970.
    const std::int64_t c = (4 * j - 1) / 146097;
    j = (4 * j - 1 - 146097 * c) | 3;
    const std::int64_t a = j / 1461;
    const std::int64_t e = ((j % 1461) + 4) / 4;
    const std::int64_t m = (5 * e - 3) / 153;
    f.mDay = static_cast<unsigned>((5 * e - 3 - 153 * m + 5) / 5);
    f.mYear = static_cast<unsigned>(100 * c + a);
    // Months 10 and 11 of the March-based year are January and February of the following calendar
    // year.
    if (m < 10) {
        f.mMonth = static_cast<unsigned>(m + 3);
    } else {
        f.mMonth = static_cast<unsigned>(m - 9);
        f.mYear += 1;
    }
    return f;
}

// Null pointers are skipped, so a caller can ask for any subset of the fields.
void TimeDate::GetHMS(int* hour, int* minute, double* second, bool addOffset) const
{
    const Fields f = FieldsOf(Time(addOffset));
    if (hour != nullptr)
        *hour = f.mHour;
    if (minute != nullptr)
        *minute = f.mMinute;
    if (second != nullptr)
        *second = f.WholeSecond();
}

void TimeDate::GetHMS(unsigned& hour, unsigned& minute, double& second, bool addOffset) const
{
    const Fields f = FieldsOf(Time(addOffset));
    hour = static_cast<unsigned>(f.mHour);
    minute = static_cast<unsigned>(f.mMinute);
    second = f.mSecond;
}

void TimeDate::GetMDY(unsigned& month, unsigned& day, unsigned& year, bool addOffset) const
{
    const Fields f = FieldsOf(Time(addOffset));
    month = f.mMonth;
    day = f.mDay;
    year = f.mYear;
}

std::string TimeDate::AsIsoString(bool addOffset, int precision) const
{
    // An invalid time gives all-zero fields, so the text is zeros rather than hashes; a negative
    // precision gives six decimals.
    const Fields f = FieldsOf(Time(addOffset));
    return Format("%04u-%02u-%02u %02d:%02d:", f.mYear, f.mMonth, f.mDay, f.mHour, f.mMinute)
        + SecondsText(f.mSecond, precision);
}

namespace {

// Whole hours without wrapping at 24; 0 for a time too large to count them.
long long ElapsedHours(double seconds)
{
    const double hours = std::trunc(seconds / 3600);
    // The bound keeps the conversion within the range of long long.
    return std::fabs(hours) < 9e18 ? static_cast<long long>(hours) : 0;
}

} // namespace

void TimeDate::GetTime(std::string& text, int precision, bool addOffset, TimeMode mode) const
{
    const LocaleInfo& locale = LocaleInfo::TheLocaleInfo;
    const Fields f = FieldsOf(Time(addOffset));
    const int dayHour = f.mHour;
    // Elapsed hours come from mSeconds without the offset and do not wrap at 24, so 90000 s gives
    // 25; otherwise the hour of the day is used.
    long long hours = (mode & kElapsedHours) != 0 ? ElapsedHours(mSeconds) : dayHour;
    // A mode with the elapsed bit set equals neither k12Hour nor kLocaleClock, so elapsed hours
    // are always shown on the 24-hour clock.
    const bool twelveHour = mode == k12Hour || (mode == kLocaleClock && !locale.m24Hour);
    if (twelveHour) {
        // Hour 0 becomes 12 AM and 13 to 23 become 1 to 11 PM; hour 12 stays 12 PM.
        if (hours == 0 && dayHour < 12)
            hours = 12;
        else if (hours >= 13 && dayHour >= 12)
            hours -= 12;
    }
    // The hours are not zero-padded but the minutes are, and the text ends in a blank even on the
    // 24-hour clock.
    text = std::to_string(hours) + locale.mTimeSep + Format("%02d", f.mMinute) + locale.mTimeSep
        + SecondsText(f.mSecond, precision) + " ";
    if (twelveHour)
        text += dayHour < 12 ? locale.mAMSuffix : locale.mPMSuffix;
}

int TimeDate::GetTime(char* buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // This form uses the stored seconds without the offset and writes the full year.
    const Fields f = FieldsOf(mSeconds);
    const int length = std::snprintf(buffer,
                                     static_cast<size_t>(size),
                                     "%02i/%02i/%02i, %02i:%02i:%02i",
                                     int(f.mDay),
                                     int(f.mMonth),
                                     int(f.mYear),
                                     f.mHour,
                                     f.mMinute,
                                     f.WholeSecond());
    if (length < 0)
        return 0;
    // snprintf returns the length of the uncut text, so a cut text reports size - 1 characters,
    // the number that fit.
    return length < size ? length : size - 1;
}

std::string TimeDate::AsYYYYMMDDHHMMSS(char dateSep, char dateTimeSep, char timeSep) const
{
    // The invalid text keeps its fixed dashes whatever separators are passed.
    if (!IsValid())
        return "####-##-##-##-##-##";
    const Fields f = FieldsOf(mSeconds);
    return Format("%04u%c%02u%c%02u%c%02d%c%02d%c%02d",
                  f.mYear,
                  dateSep,
                  f.mMonth,
                  dateSep,
                  f.mDay,
                  dateTimeSep,
                  f.mHour,
                  timeSep,
                  f.mMinute,
                  timeSep,
                  f.WholeSecond());
}

std::string TimeDate::AsYYYYMMDDHHMMSS() const
{
    if (!IsValid())
        return Hashes(14);
    const Fields f = FieldsOf(mSeconds);
    return Format("%04u%02u%02u%02d%02d%02d", f.mYear, f.mMonth, f.mDay, f.mHour, f.mMinute, f.WholeSecond());
}

std::string TimeDate::AsYYMMDDHHMM() const
{
    if (!IsValid())
        return Hashes(10);
    const Fields f = FieldsOf(mSeconds);
    return Format("%02u%02u%02u%02d%02d", LastTwoDigitsOfYear(f.mYear), f.mMonth, f.mDay, f.mHour, f.mMinute);
}

std::string TimeDate::AsDDMMYYYY() const
{
    if (!IsValid())
        return Hashes(8);
    const Fields f = FieldsOf(mSeconds);
    return Format("%02u%02u%04u", f.mDay, f.mMonth, f.mYear);
}

std::string TimeDate::AsHHMM() const
{
    if (!IsValid())
        return Hashes(4);
    const Fields f = FieldsOf(mSeconds);
    return Format("%02d%02d", f.mHour, f.mMinute);
}

std::string TimeDate::AsHHMMSS() const
{
    if (!IsValid())
        return Hashes(6);
    const Fields f = FieldsOf(mSeconds);
    return Format("%02d%02d%02d", f.mHour, f.mMinute, f.WholeSecond());
}

// From here to AsDDMM, and again in the AsHH, AsMM and AsSS forms, no validity check is made; an
// invalid time yields zero fields, "00" here.
std::string TimeDate::AsYY() const
{
    return Format("%02u", LastTwoDigitsOfYear(FieldsOf(mSeconds).mYear));
}

std::string TimeDate::AsYYYY() const
{
    return Format("%04u", FieldsOf(mSeconds).mYear);
}

std::string TimeDate::AsMMDD() const
{
    const Fields f = FieldsOf(mSeconds);
    return Format("%02u%02u", f.mMonth, f.mDay);
}

std::string TimeDate::AsDDMM() const
{
    const Fields f = FieldsOf(mSeconds);
    return Format("%02u%02u", f.mDay, f.mMonth);
}

std::string TimeDate::AsHH() const
{
    return Format("%02d", FieldsOf(mSeconds).mHour);
}

std::string TimeDate::AsMM() const
{
    return Format("%02d", FieldsOf(mSeconds).mMinute);
}

std::string TimeDate::AsSS() const
{
    return Format("%02d", FieldsOf(mSeconds).WholeSecond());
}

std::ostream& TimeDate::AsHH(std::ostream& os) const
{
    // setfill('0') stays on the stream after the call, while setw applies only to this value.
    return os << std::setfill('0') << std::setw(2) << FieldsOf(mSeconds).mHour;
}

std::ostream& TimeDate::AsMM(std::ostream& os) const
{
    return os << std::setfill('0') << std::setw(2) << FieldsOf(mSeconds).mMinute;
}

std::ostream& TimeDate::AsSS(std::ostream& os) const
{
    return os << std::setfill('0') << std::setw(2) << FieldsOf(mSeconds).WholeSecond();
}

void TimeDate::AsHHMMSS(AnsiString& hour, AnsiString& minute, AnsiString& second) const
{
    hour = AsHH();
    minute = AsMM();
    second = AsSS();
}

std::string TimeDate::AsDDHHMM() const
{
    // An invalid time gives dashes here, where the other checked forms give hashes.
    if (!IsValid())
        return "------";
    const Fields f = FieldsOf(mSeconds);
    return Format("%02u%02d%02d", f.mDay, f.mHour, f.mMinute);
}

std::ostream& TimeDate::AsDDHHMM(std::ostream& os) const
{
    return os << AsDDHHMM();
}

} // namespace utl
