#pragma once

// utl::TimeDate: a date-time held as floating-point seconds from 1970-01-01
// 00:00 (of local time or UTC, whichever it was built in), plus an offset that
// the operations with an add-offset flag add on request, and its fixed text
// forms. +infinity marks an invalid time. Gregorian dates from year 100 on.

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

namespace utl {

// 8-bit text, assignable from a standard string.
class AnsiString : public std::string {
public:
    using std::string::string;
    AnsiString() = default;
    AnsiString& operator=(const std::string& text)
    {
        std::string::operator=(text);
        return *this;
    }
};

class TimeDate {
public:
    // Clock of GetTime: 24-hour, 12-hour, whole elapsed hours (a bit), or the locale's clock.
    enum TimeMode : unsigned { k24Hour = 0, k12Hour = 1, kElapsedHours = 4, kLocaleClock = 8 };

    struct TimeDateConsts {
        double mSeconds1899To1970;
        std::uint64_t mJulianDay1970;
    };
    static constexpr TimeDateConsts Consts{2209161600.0, 2440588};
    static const unsigned char DaysInMonth[12];

    TimeDate() = default;
    // An invalid calendar date gives an invalid time.
    TimeDate(unsigned month, unsigned day, unsigned year, unsigned hour = 0, unsigned minute = 0,
             double seconds = 0.0, double offset = 0.0);

    // Julian day number; 0 for day 0, a year below 100 or a date outside its month.
    static std::uint64_t JulianDay(unsigned month, unsigned day, unsigned year);
    static bool DayWithinMonth(unsigned month, unsigned day, unsigned year);
    static bool IsLeapYear(unsigned year);
    static unsigned LastTwoDigitsOfYear(unsigned year);
    static const char* GetMonthStr(unsigned month);
    static TimeDate GetCurrentLocalTimeDate();
    static TimeDate GetCurrentSystemTimeDate();

    void SetMDY(unsigned month, unsigned day, unsigned year);
    void SetDMYHMS(unsigned day, unsigned month, unsigned year, unsigned hour, unsigned minute,
                   unsigned second);
    void GetLocalTimeDate();
    void GetSystemTimeDate();

    bool IsValid() const;
    double Seconds() const { return mSeconds; }
    double Offset() const { return mOffset; }

    // The second is truncated in the pointer form and keeps its fraction in the reference form.
    void GetHMS(int* hour, int* minute, double* second, bool addOffset) const;
    void GetHMS(unsigned& hour, unsigned& minute, double& second, bool addOffset) const;
    void GetMDY(unsigned& month, unsigned& day, unsigned& year, bool addOffset) const;

    // "YYYY-MM-DD HH:MM:SS" and, with a precision, "." and that many zeros.
    std::string AsIsoString(bool addOffset, int precision) const;
    // Replaces text with the clock text: hours, minutes and seconds joined by the
    // locale's time separator, a blank, and on the 12-hour clock its suffix.
    void GetTime(std::string& text, int precision, bool addOffset, TimeMode mode) const;
    // "DD/MM/YYYY, HH:MM:SS", cut to fit size bytes with its NUL; returns the characters written.
    int GetTime(char* buffer, int size) const;

    // The forms below ignore the offset.
    std::string AsYYYYMMDDHHMMSS(char dateSep, char dateTimeSep, char timeSep) const;
    std::string AsYYYYMMDDHHMMSS() const;
    std::string AsYYMMDDHHMM() const;
    std::string AsDDMMYYYY() const;
    std::string AsHHMM() const;
    std::string AsHHMMSS() const;
    std::string AsYY() const;
    std::string AsYYYY() const;
    std::string AsMMDD() const;
    std::string AsDDMM() const;
    std::string AsHH() const;
    std::string AsMM() const;
    std::string AsSS() const;
    std::ostream& AsHH(std::ostream& os) const;
    std::ostream& AsMM(std::ostream& os) const;
    std::ostream& AsSS(std::ostream& os) const;
    void AsHHMMSS(AnsiString& hour, AnsiString& minute, AnsiString& second) const;
    std::string AsDDHHMM() const;
    std::ostream& AsDDHHMM(std::ostream& os) const;

private:
    struct Fields {
        unsigned mYear, mMonth, mDay;
        int mHour, mMinute;
        double mSecond; // with its fraction

        int WholeSecond() const { return static_cast<int>(mSecond); }
    };

    double Time(bool addOffset) const;
    Fields FieldsOf(double t) const;
    void GetBoostLocalTimeDate();
    void GetBoostSystemTimeDate();

    double mSeconds = std::numeric_limits<double>::infinity();
    double mOffset = 0.0;
};

} // namespace utl
