/*
 * Holds the vocabulary of typed lines in constant tables and builds from them one lookup keyed by
 * a phrase's first word. The WordIndex constructor splits each row into words and files it under
 * the first; startingWith() hands Scan::phrase() the candidates for a chunk, and that method keeps
 * those of the Word it was asked for and takes the longest match. Since the Word is part of the
 * question, one spelling can carry several meanings. The index is built on the first call of
 * instance() and is constant from then on, so its users share a single copy.
 */
#include "QuickEntryWords.h"

#include <algorithm>
#include <iterator>

// The words the parser reads, one table per language, all in use at once: a user writes
// "morgen 15:00" in an English app, and a German one "Call Anna tomorrow". They are tables in
// the code, not translated texts: tr() gives one language at a time, and each meaning has
// several spellings here. A translator extends a language by rows in its table, and adds one
// as a further table of the same form listed in kTables: words in lower case, a phrase's words
// separated by one space, its phrases then tested in tests/data/quickentry like these.
namespace QuickEntry {
namespace {

// One row of a table. A spelling may stand in several rows as long as their Words differ: "by"
// leads in a date and also a time, "h" is the unit hour in the English table and Clock in the
// German one, "am" is Meridiem in the first and DateLead in the second. The tables are merged, so
// the row that counts is settled by the Word the caller asks for and not by the language of the
// line.
struct Entry
{
    // Zero-terminated UTF-16, since QString::fromUtf16() gets no length. It is compared with
    // Chunk::word, which has lost its closing punctuation and a final "." or "!". That is why the
    // row reads "a.m": a typed "a.m." arrives in that form, and a row "a.m." would never match.
    // Characters inside a word stay, as in "14-tägig" or "24/7".
    const char16_t *phrase;
    // Short weekday names have a Word of their own, WeekdayShort, so a caller can ask for them
    // apart from the full names. The difference matters because many are everyday words as well:
    // "do" and "so" are German weekdays here, but also plain English.
    Word word;
    // Means something only together with `word`: 3 is Wednesday under Weekday, March under Month
    // and the number three under Count. Span counts minutes, so "an hour and a half" is 90.
    // Meridiem has 0 for "am" and 12 for "pm". WeekdayAt packs two values, ten times the weekday
    // plus the time of day: "mittwochabend" is 30 + Evening. The two can be told apart only while
    // Morning, Noon and Evening stay below 10.
    int value;
};

// clang-format off
const Entry kEnglish[] = {
    { u"today", Word::Today, 0 }, { u"tomorrow", Word::Tomorrow, 0 },
    { u"tmrw", Word::Tomorrow, 0 },
    { u"day after tomorrow", Word::DayAfterTomorrow, 0 },
    { u"the day after tomorrow", Word::DayAfterTomorrow, 0 },
    { u"tonight", Word::TodayAt, Evening }, { u"this evening", Word::TodayAt, Evening },
    { u"this morning", Word::TodayAt, Morning },

    { u"monday", Word::Weekday, 1 }, { u"tuesday", Word::Weekday, 2 },
    { u"wednesday", Word::Weekday, 3 }, { u"thursday", Word::Weekday, 4 },
    { u"friday", Word::Weekday, 5 }, { u"saturday", Word::Weekday, 6 },
    { u"sunday", Word::Weekday, 7 },
    { u"mon", Word::WeekdayShort, 1 }, { u"tue", Word::WeekdayShort, 2 },
    { u"tues", Word::WeekdayShort, 2 }, { u"wed", Word::WeekdayShort, 3 },
    { u"thu", Word::WeekdayShort, 4 }, { u"thur", Word::WeekdayShort, 4 },
    { u"thurs", Word::WeekdayShort, 4 }, { u"fri", Word::WeekdayShort, 5 },
    { u"sat", Word::WeekdayShort, 6 }, { u"sun", Word::WeekdayShort, 7 },

    { u"january", Word::Month, 1 }, { u"jan", Word::Month, 1 },
    { u"february", Word::Month, 2 }, { u"feb", Word::Month, 2 },
    { u"march", Word::Month, 3 }, { u"mar", Word::Month, 3 },
    { u"april", Word::Month, 4 }, { u"apr", Word::Month, 4 },
    { u"may", Word::Month, 5 },
    { u"june", Word::Month, 6 }, { u"jun", Word::Month, 6 },
    { u"july", Word::Month, 7 }, { u"jul", Word::Month, 7 },
    { u"august", Word::Month, 8 }, { u"aug", Word::Month, 8 },
    { u"september", Word::Month, 9 }, { u"sep", Word::Month, 9 }, { u"sept", Word::Month, 9 },
    { u"october", Word::Month, 10 }, { u"oct", Word::Month, 10 },
    { u"november", Word::Month, 11 }, { u"nov", Word::Month, 11 },
    { u"december", Word::Month, 12 }, { u"dec", Word::Month, 12 },

    { u"next", Word::Next, 0 }, { u"coming", Word::Next, 0 }, { u"this coming", Word::Next, 0 },
    { u"this", Word::This, 0 },
    { u"on", Word::DateLead, 0 }, { u"by", Word::DateLead, 0 }, { u"due", Word::DateLead, 0 },
    { u"due on", Word::DateLead, 0 }, { u"due by", Word::DateLead, 0 },
    { u"until", Word::DateLead, 0 }, { u"till", Word::DateLead, 0 },
    { u"at", Word::TimeLead, 0 }, { u"by", Word::TimeLead, 0 }, { u"around", Word::TimeLead, 0 },
    { u"at around", Word::TimeLead, 0 },
    { u"of", Word::Of, 0 }, { u"the", Word::The, 0 },
    { u"in", Word::In, 0 },

    { u"a", Word::Count, 1 }, { u"an", Word::Count, 1 }, { u"one", Word::Count, 1 },
    { u"two", Word::Count, 2 }, { u"three", Word::Count, 3 }, { u"four", Word::Count, 4 },
    { u"five", Word::Count, 5 }, { u"six", Word::Count, 6 }, { u"seven", Word::Count, 7 },
    { u"eight", Word::Count, 8 }, { u"nine", Word::Count, 9 }, { u"ten", Word::Count, 10 },
    { u"eleven", Word::Count, 11 }, { u"twelve", Word::Count, 12 },
    { u"half an hour", Word::Span, 30 }, { u"a quarter of an hour", Word::Span, 15 },
    { u"an hour and a half", Word::Span, 90 },

    { u"minute", Word::Unit, Minute }, { u"minutes", Word::Unit, Minute },
    { u"min", Word::Unit, Minute }, { u"mins", Word::Unit, Minute },
    { u"hour", Word::Unit, Hour }, { u"hours", Word::Unit, Hour }, { u"hr", Word::Unit, Hour },
    { u"hrs", Word::Unit, Hour }, { u"h", Word::Unit, Hour },
    { u"day", Word::Unit, Day }, { u"days", Word::Unit, Day },
    { u"week", Word::Unit, Week }, { u"weeks", Word::Unit, Week },
    { u"month", Word::Unit, Month }, { u"months", Word::Unit, Month },
    { u"year", Word::Unit, Year }, { u"years", Word::Unit, Year },

    { u"noon", Word::DayTime, Noon }, { u"midday", Word::DayTime, Noon },
    { u"in the morning", Word::DayTime, Morning }, { u"in the evening", Word::DayTime, Evening },
    { u"morning", Word::DayTimeAfterDay, Morning }, { u"evening", Word::DayTimeAfterDay, Evening },
    { u"am", Word::Meridiem, 0 }, { u"a.m", Word::Meridiem, 0 },
    { u"pm", Word::Meridiem, 12 }, { u"p.m", Word::Meridiem, 12 },

    { u"every", Word::Every, 0 }, { u"each", Word::Every, 0 },
    { u"other", Word::Other, 2 }, { u"second", Word::Other, 2 }, { u"third", Word::Other, 3 },
    { u"and", Word::And, 0 },
    { u"daily", Word::Repeat, Daily }, { u"weekly", Word::Repeat, Weekly },
    { u"fortnightly", Word::Repeat, Fortnightly }, { u"monthly", Word::Repeat, Monthly },
    { u"yearly", Word::Repeat, Yearly }, { u"annually", Word::Repeat, Yearly },
    { u"on weekdays", Word::Repeat, WorkingDays },
    { u"on mondays", Word::RepeatWeekday, 1 }, { u"on tuesdays", Word::RepeatWeekday, 2 },
    { u"on wednesdays", Word::RepeatWeekday, 3 }, { u"on thursdays", Word::RepeatWeekday, 4 },
    { u"on fridays", Word::RepeatWeekday, 5 }, { u"on saturdays", Word::RepeatWeekday, 6 },
    { u"on sundays", Word::RepeatWeekday, 7 },
    { u"weekday", Word::WorkingDay, 0 }, { u"workday", Word::WorkingDay, 0 },
    { u"working day", Word::WorkingDay, 0 }, { u"business day", Word::WorkingDay, 0 },

    { u"black friday", Word::Keep, 0 }, { u"good friday", Word::Keep, 0 },
    { u"cyber monday", Word::Keep, 0 }, { u"blue monday", Word::Keep, 0 },
    { u"easter monday", Word::Keep, 0 }, { u"easter sunday", Word::Keep, 0 },
    { u"palm sunday", Word::Keep, 0 }, { u"ash wednesday", Word::Keep, 0 },
    { u"maundy thursday", Word::Keep, 0 }, { u"super bowl sunday", Word::Keep, 0 },
};

// Words are compared exactly, with nothing but case evened out, so each accepted form needs its
// own row: "übermorgen" and "uebermorgen", or "nächsten", "nächster" and "nächste". The single
// word "morgen" stands here twice, as Tomorrow and as the time of day that follows a day, as in
// "Freitag morgen". Rows that the English table has with the same Word and value, such as "april"
// or "min", may be repeated; the index keeps one of them.
const Entry kGerman[] = {
    { u"heute", Word::Today, 0 }, { u"morgen", Word::Tomorrow, 0 },
    { u"übermorgen", Word::DayAfterTomorrow, 0 }, { u"uebermorgen", Word::DayAfterTomorrow, 0 },

    { u"montag", Word::Weekday, 1 }, { u"dienstag", Word::Weekday, 2 },
    { u"mittwoch", Word::Weekday, 3 }, { u"donnerstag", Word::Weekday, 4 },
    { u"freitag", Word::Weekday, 5 }, { u"samstag", Word::Weekday, 6 },
    { u"sonnabend", Word::Weekday, 6 }, { u"sonntag", Word::Weekday, 7 },
    { u"mo", Word::WeekdayShort, 1 }, { u"di", Word::WeekdayShort, 2 },
    { u"mi", Word::WeekdayShort, 3 }, { u"do", Word::WeekdayShort, 4 },
    { u"fr", Word::WeekdayShort, 5 }, { u"sa", Word::WeekdayShort, 6 },
    { u"so", Word::WeekdayShort, 7 },
    { u"montagmorgen", Word::WeekdayAt, 10 + Morning }, { u"montagmittag", Word::WeekdayAt, 10 + Noon },
    { u"montagabend", Word::WeekdayAt, 10 + Evening },
    { u"dienstagmorgen", Word::WeekdayAt, 20 + Morning },
    { u"dienstagmittag", Word::WeekdayAt, 20 + Noon },
    { u"dienstagabend", Word::WeekdayAt, 20 + Evening },
    { u"mittwochmorgen", Word::WeekdayAt, 30 + Morning },
    { u"mittwochmittag", Word::WeekdayAt, 30 + Noon },
    { u"mittwochabend", Word::WeekdayAt, 30 + Evening },
    { u"donnerstagmorgen", Word::WeekdayAt, 40 + Morning },
    { u"donnerstagmittag", Word::WeekdayAt, 40 + Noon },
    { u"donnerstagabend", Word::WeekdayAt, 40 + Evening },
    { u"freitagmorgen", Word::WeekdayAt, 50 + Morning },
    { u"freitagmittag", Word::WeekdayAt, 50 + Noon },
    { u"freitagabend", Word::WeekdayAt, 50 + Evening },
    { u"samstagmorgen", Word::WeekdayAt, 60 + Morning },
    { u"samstagmittag", Word::WeekdayAt, 60 + Noon },
    { u"samstagabend", Word::WeekdayAt, 60 + Evening },
    { u"sonntagmorgen", Word::WeekdayAt, 70 + Morning },
    { u"sonntagmittag", Word::WeekdayAt, 70 + Noon },
    { u"sonntagabend", Word::WeekdayAt, 70 + Evening },

    { u"januar", Word::Month, 1 }, { u"jänner", Word::Month, 1 }, { u"jan", Word::Month, 1 },
    { u"februar", Word::Month, 2 }, { u"feb", Word::Month, 2 },
    { u"märz", Word::Month, 3 }, { u"maerz", Word::Month, 3 }, { u"mär", Word::Month, 3 },
    { u"mrz", Word::Month, 3 },
    { u"april", Word::Month, 4 }, { u"apr", Word::Month, 4 },
    { u"mai", Word::Month, 5 },
    { u"juni", Word::Month, 6 }, { u"jun", Word::Month, 6 },
    { u"juli", Word::Month, 7 }, { u"jul", Word::Month, 7 },
    { u"august", Word::Month, 8 }, { u"aug", Word::Month, 8 },
    { u"september", Word::Month, 9 }, { u"sep", Word::Month, 9 }, { u"sept", Word::Month, 9 },
    { u"oktober", Word::Month, 10 }, { u"okt", Word::Month, 10 },
    { u"november", Word::Month, 11 }, { u"nov", Word::Month, 11 },
    { u"dezember", Word::Month, 12 }, { u"dez", Word::Month, 12 },

    { u"nächsten", Word::Next, 0 }, { u"nächster", Word::Next, 0 }, { u"nächste", Word::Next, 0 },
    { u"naechsten", Word::Next, 0 }, { u"naechster", Word::Next, 0 },
    { u"naechste", Word::Next, 0 }, { u"kommenden", Word::Next, 0 },
    { u"kommender", Word::Next, 0 }, { u"kommende", Word::Next, 0 },
    { u"diesen", Word::This, 0 }, { u"dieser", Word::This, 0 }, { u"diesem", Word::This, 0 },
    { u"am", Word::DateLead, 0 }, { u"bis", Word::DateLead, 0 }, { u"bis zum", Word::DateLead, 0 },
    { u"bis am", Word::DateLead, 0 }, { u"spätestens", Word::DateLead, 0 },
    { u"spätestens am", Word::DateLead, 0 }, { u"fällig", Word::DateLead, 0 },
    { u"fällig am", Word::DateLead, 0 },
    { u"um", Word::TimeLead, 0 }, { u"gegen", Word::TimeLead, 0 }, { u"bis", Word::TimeLead, 0 },
    { u"bis um", Word::TimeLead, 0 },
    { u"in", Word::In, 0 },

    { u"ein", Word::Count, 1 }, { u"eine", Word::Count, 1 }, { u"einer", Word::Count, 1 },
    { u"einem", Word::Count, 1 }, { u"einen", Word::Count, 1 }, { u"zwei", Word::Count, 2 },
    { u"drei", Word::Count, 3 }, { u"vier", Word::Count, 4 }, { u"fünf", Word::Count, 5 },
    { u"fuenf", Word::Count, 5 }, { u"sechs", Word::Count, 6 }, { u"sieben", Word::Count, 7 },
    { u"acht", Word::Count, 8 }, { u"neun", Word::Count, 9 }, { u"zehn", Word::Count, 10 },
    { u"elf", Word::Count, 11 }, { u"zwölf", Word::Count, 12 }, { u"zwoelf", Word::Count, 12 },
    { u"einer halben stunde", Word::Span, 30 }, { u"eine halbe stunde", Word::Span, 30 },
    { u"einer viertelstunde", Word::Span, 15 }, { u"einer dreiviertelstunde", Word::Span, 45 },
    { u"anderthalb stunden", Word::Span, 90 }, { u"eineinhalb stunden", Word::Span, 90 },

    { u"minute", Word::Unit, Minute }, { u"minuten", Word::Unit, Minute },
    { u"min", Word::Unit, Minute },
    { u"stunde", Word::Unit, Hour }, { u"stunden", Word::Unit, Hour }, { u"std", Word::Unit, Hour },
    { u"tag", Word::Unit, Day }, { u"tage", Word::Unit, Day }, { u"tagen", Word::Unit, Day },
    { u"woche", Word::Unit, Week }, { u"wochen", Word::Unit, Week },
    { u"monat", Word::Unit, Month }, { u"monate", Word::Unit, Month },
    { u"monaten", Word::Unit, Month },
    { u"jahr", Word::Unit, Year }, { u"jahre", Word::Unit, Year }, { u"jahren", Word::Unit, Year },

    { u"morgens", Word::DayTime, Morning }, { u"mittags", Word::DayTime, Noon },
    { u"abends", Word::DayTime, Evening }, { u"am morgen", Word::DayTime, Morning },
    { u"am mittag", Word::DayTime, Noon }, { u"am abend", Word::DayTime, Evening },
    { u"morgen", Word::DayTimeAfterDay, Morning }, { u"früh", Word::DayTimeAfterDay, Morning },
    { u"frueh", Word::DayTimeAfterDay, Morning }, { u"mittag", Word::DayTimeAfterDay, Noon },
    { u"abend", Word::DayTimeAfterDay, Evening },
    { u"uhr", Word::Clock, 0 }, { u"h", Word::Clock, 0 },

    { u"jeden", Word::Every, 0 }, { u"jede", Word::Every, 0 }, { u"jedes", Word::Every, 0 },
    { u"alle", Word::Every, 0 },
    { u"zweite", Word::Other, 2 }, { u"zweiten", Word::Other, 2 }, { u"dritte", Word::Other, 3 },
    { u"dritten", Word::Other, 3 },
    { u"und", Word::And, 0 },
    { u"täglich", Word::Repeat, Daily }, { u"taeglich", Word::Repeat, Daily },
    { u"werktags", Word::Repeat, WorkingDays }, { u"an werktagen", Word::Repeat, WorkingDays },
    { u"wöchentlich", Word::Repeat, Weekly }, { u"woechentlich", Word::Repeat, Weekly },
    { u"zweiwöchentlich", Word::Repeat, Fortnightly },
    { u"zweiwoechentlich", Word::Repeat, Fortnightly },
    { u"vierzehntägig", Word::Repeat, Fortnightly }, { u"14-tägig", Word::Repeat, Fortnightly },
    { u"monatlich", Word::Repeat, Monthly },
    { u"jährlich", Word::Repeat, Yearly }, { u"jaehrlich", Word::Repeat, Yearly },
    { u"montags", Word::RepeatWeekday, 1 }, { u"dienstags", Word::RepeatWeekday, 2 },
    { u"mittwochs", Word::RepeatWeekday, 3 }, { u"donnerstags", Word::RepeatWeekday, 4 },
    { u"freitags", Word::RepeatWeekday, 5 }, { u"samstags", Word::RepeatWeekday, 6 },
    { u"sonnabends", Word::RepeatWeekday, 6 }, { u"sonntags", Word::RepeatWeekday, 7 },
    { u"werktag", Word::WorkingDay, 0 }, { u"arbeitstag", Word::WorkingDay, 0 },
    { u"wochentag", Word::WorkingDay, 0 },

    { u"guten morgen", Word::Keep, 0 }, { u"guten abend", Word::Keep, 0 },
    { u"schwarzer freitag", Word::Keep, 0 }, { u"blauer montag", Word::Keep, 0 },
    { u"grüner donnerstag", Word::Keep, 0 }, { u"weißer sonntag", Word::Keep, 0 },
};

// Forms of every language: fractions and fixed names that read as day/month.
const Entry kAnyLanguage[] = {
    { u"24/7", Word::Keep, 0 }, { u"1/2", Word::Keep, 0 }, { u"1/3", Word::Keep, 0 },
    { u"2/3", Word::Keep, 0 }, { u"1/4", Word::Keep, 0 }, { u"3/4", Word::Keep, 0 },
};
// clang-format on

struct Table
{
    const Entry *entries;
    // Carried beside the pointer because an array reached through a pointer no longer tells its
    // length.
    std::size_t count;
};

// A table has to be listed here to reach the index. std::size counts the rows, so a new row needs
// no number changed. The order hardly matters: Scan::phrase() prefers the longer phrase, and only
// if two tables gave the same words and Word different values would the earlier table win.
const Table kTables[] = {
    { kEnglish, std::size(kEnglish) },
    { kGerman, std::size(kGerman) },
    { kAnyLanguage, std::size(kAnyLanguage) },
};

} // namespace

// Groups the rows by first word, so that a lookup compares only the phrases that can begin at a
// chunk instead of going through the whole vocabulary. For "due" those are "due", "due on" and
// "due by".
WordIndex::WordIndex()
{
    for (const Table &table : kTables) {
        for (std::size_t i = 0; i < table.count; ++i) {
            const Entry &entry = table.entries[i];
            // "day after tomorrow" becomes three words and is filed under "day", next to the unit
            // of that name. The number of words is also the length in chunks that Scan::phrase()
            // reports. A double space in a row would add an empty word to the list and keep the
            // phrase from matching ordinary text.
            Phrase phrase{ QString::fromUtf16(entry.phrase).split(QLatin1Char(' ')), entry.word,
                           entry.value };
            // The [] operator creates an empty list when a first word is new, and the phrase is
            // then appended at once, so no list in the index stays empty. The reference is used
            // only within this round, before the next insertion could move the lists.
            QList<Phrase> &same = m_byFirstWord[phrase.words.constFirst()];
            // A row is a duplicate only if words, Word and value all agree. "august" as month 8
            // comes from both languages and is kept once, while "bis" stays twice, as DateLead and
            // as TimeLead; comparing the words alone would lose the second meaning. A duplicate
            // would not change what Scan::phrase() finds, only lengthen its loop.
            const bool known = std::any_of(same.cbegin(), same.cend(), [&](const Phrase &p) {
                return p.word == phrase.word && p.value == phrase.value && p.words == phrase.words;
            });
            if (!known)
                same.append(phrase);
        }
    }
}

const WordIndex &WordIndex::instance()
{
    // Built when the function is first called; C++ makes other threads that arrive meanwhile wait
    // until the constructor is done. The object then lives until the program ends, so the list
    // pointers handed out by startingWith() can be held during the run.
    static const WordIndex index;
    return index;
}

// The lookup is exact, so `firstWord` has to come in the form of Chunk::word, in lower case and
// without punctuation around it: "Due" or "due," would find nothing. The list mixes phrases of
// different Words and lengths in table order, and choosing among them is left to the caller. It
// belongs to the index and must not be deleted.
const QList<Phrase> *WordIndex::startingWith(const QString &firstWord) const
{
    const auto found = m_byFirstWord.constFind(firstWord);
    // nullptr means that no phrase begins with this word, as with most words of a task's name;
    // Scan::phrase() then returns 0 at once.
    return found == m_byFirstWord.cend() ? nullptr : &found.value();
}

} // namespace QuickEntry
