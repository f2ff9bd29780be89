#include "finnish_forms.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace wordlists {
namespace {

using Form = std::u16string;

bool IsVowel(char16_t c) {
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'y' || c == u'ä' || c == u'ö';
}

bool IsFinnishLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || c == u'ä' || c == u'ö' || c == u'å';
}

// The lower-case letter of a capital (Ä is U+00C4, ä U+00E4), else 0.
char16_t LowerOfCapital(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || c == u'Ä' || c == u'Ö' || c == u'Å') return static_cast<char16_t>(c + 0x20);
    return 0;
}

char16_t CapitalOf(char16_t c) {
    if ((c >= u'a' && c <= u'z') || c == u'ä' || c == u'ö' || c == u'å') return static_cast<char16_t>(c - 0x20);
    return c;
}

bool EndsWith(const Form& w, const Form& end) {
    return w.size() >= end.size() && w.compare(w.size() - end.size(), end.size(), end) == 0;
}

Form DropLast(const Form& w, size_t n) {
    return w.substr(0, w.size() - std::min(n, w.size()));
}

// The stem ends in a long vowel ("maa", "huonee") or a diphthong ("tie",
// "työ", "voi"), after which the illative is -hVn or -seen, not -Vn.
bool EndsInTwoVowels(const Form& s) {
    return s.size() >= 2 && IsVowel(s[s.size() - 1]) && IsVowel(s[s.size() - 2]);
}

// Weak grades of the consonants before a stem's last vowels, strong first.
struct GradePair {
    const char16_t* strong;
    const char16_t* weak;
};
const GradePair kGradePairs[] = {
    {u"kk", u"k"},  {u"pp", u"p"},  {u"tt", u"t"}, {u"nk", u"ng"}, {u"mp", u"mm"}, {u"lt", u"ll"}, {u"nt", u"nn"},
    {u"rt", u"rr"}, {u"ht", u"hd"}, {u"lk", u"l"}, {u"lk", u"lj"}, {u"rk", u"r"},  {u"rk", u"rj"}, {u"hk", u"h"},
    {u"lp", u"lv"}, {u"rp", u"rv"}, {u"k", u""},   {u"k", u"v"},   {u"k", u"j"},   {u"p", u"v"},   {u"t", u"d"},
};

// The endings, written with back vowels.
// Singular cases on a vowel stem: genitive, inessive, elative, adessive,
// ablative, allative, translative, essive, nominative plural, possessives.
const char16_t* const kSingular[] = {u"n",  u"ssa", u"sta", u"lla", u"lta", u"lle", u"ksi",
                                     u"na", u"t",   u"nsa", u"ni",  u"si",  u"mme", u"nne"};
// The cases written with the third person's possessive (talossaan).
const char16_t* const kPossessed[] = {u"ssa", u"sta", u"lla", u"lta", u"lle", u"na", u"kse"};
// Comparative forms on an adjective's vowel stem.
const char16_t* const kComparative[] = {u"mpi", u"mman", u"mmat", u"mpaa", u"mpia", u"mmin", u"mmaksi", u"mpana"};
// Plural cases on a plural stem (ending in i).
const char16_t* const kPlural[] = {u"ssa", u"sta", u"lla", u"lta", u"lle", u"ksi", u"na", u"n"};
// Person endings: 1st and 2nd singular and plural, 3rd plural.
const char16_t* const kPersons[] = {u"n", u"t", u"mme", u"tte", u"vat"};
const char16_t* const kPastPersons[] = {u"", u"n", u"t", u"mme", u"tte", u"vat"};
// The third and second infinitives, the action noun, the agent participle,
// the imperative, on the strong present stem.
const char16_t* const kInfinitives[] = {u"maan", u"massa", u"masta", u"malla", u"matta", u"minen",
                                        u"ma",   u"va",    u"vat",   u"kaa",   u"koon"};

class Builder {
public:
    // A name ("Helsinki") is inflected as its lower-case word and its forms
    // checked and given with the capital.
    Builder(const Form& headword, const FinnishChecker* accepted) : m_word(headword), m_accepted(accepted) {
        const char16_t lower = LowerOfCapital(m_word[0]);
        m_capital = lower != 0;
        if (m_capital) m_word[0] = lower;
        m_back = FinnishBackVowels(m_word);
    }

    std::vector<Form> Forms() {
        Nouns();
        Verbs();
        std::vector<Form> out(m_forms.begin(), m_forms.end());
        if (m_capital) {
            for (Form& f : out) f[0] = CapitalOf(f[0]);
        }
        return out;
    }

private:
    Form H(const char16_t* ending) const { return FinnishHarmonised(ending, m_back); }

    bool Accepted(const Form& f) {
        if (f.empty() || f == m_word) return false;
        if (m_accepted == nullptr) return true;
        const auto seen = m_checked.find(f);
        if (seen != m_checked.end()) return seen->second;
        Form typed = f;
        if (m_capital) typed[0] = CapitalOf(typed[0]);
        const bool ok = (*m_accepted)(typed);
        m_checked.emplace(f, ok);
        return ok;
    }
    void Add(const Form& f) {
        if (Accepted(f)) m_forms.insert(f);
    }
    // Whether any of `probes` is a word: the stem they share is then taken
    // through all its endings.
    bool AnyAccepted(std::initializer_list<Form> probes) {
        for (const Form& p : probes) {
            if (Accepted(p)) return true;
        }
        return false;
    }

    void Nouns() {
        const Form& w = m_word;
        std::vector<Form> stems;
        const char16_t last = w.back();
        if (IsVowel(last)) {
            stems.push_back(w);
            if (last == u'i') stems.push_back(DropLast(w, 1) + u"e");         // järvi, järven
            if (EndsWith(w, u"si")) stems.push_back(DropLast(w, 2) + u"de");  // vesi, veden
            if (last == u'e') stems.push_back(w + u"e");                      // huone, huoneen
        } else if (EndsWith(w, u"nen")) {
            stems.push_back(DropLast(w, 3) + u"se");  // nainen, naisen
            Add(DropLast(w, 3) + H(u"sta"));
        } else if (last == u's') {
            stems.push_back(DropLast(w, 1) + u"kse");           // vastaus, vastauksen
            stems.push_back(DropLast(w, 1) + u"he");            // mies, miehen
            stems.push_back(DropLast(w, 1) + u"de");            // rakkaus, rakkauden
            stems.push_back(DropLast(w, 1) + w[w.size() - 2]);  // kaunis, kauniin; rakas, rakkaan
        } else if (EndsWith(w, u"ton") || EndsWith(w, u"tön")) {
            stems.push_back(DropLast(w, 3) + H(u"ttoma"));  // rahaton, rahattoman
        } else if (last == u'n') {
            stems.push_back(DropLast(w, 1) + u"me");  // puhelin, puhelimen
            stems.push_back(w + u"e");                // ahven, ahvenen
        } else if (last == u't') {
            stems.push_back(DropLast(w, 1) + u"e");                                                 // lyhyt, lyhyen
            stems.push_back(DropLast(w, 1) + w[w.size() - 2]);                                      // kevät, kevään
            if (EndsWith(w, u"ut") || EndsWith(w, u"yt")) stems.push_back(DropLast(w, 2) + u"ee");  // väsynyt
        } else if (last == u'l' || last == u'r') {
            stems.push_back(w + u"e");  // askel, askelen
        }
        if (!IsVowel(last)) Add(w + H(u"ta"));  // the partitive of a consonant stem
        if (last == u'e') Add(w + H(u"tta"));   // huonetta

        std::set<Form> seen;
        for (const Form& stem : stems) {
            for (const Form& g : FinnishGrades(stem)) {
                if (!seen.insert(g).second) continue;
                const Form v(1, g.back());
                if (AnyAccepted({g + H(u"ssa"), g + u"n", g + H(u"na")})) {
                    for (const char16_t* e : kSingular) Add(g + H(e));
                    Add(g + u"h" + v + u"n");  // maahan, työhön
                    Add(g + u"seen");          // huoneeseen
                    Add(g + H(u"ta"));         // maata
                    Add(g + v + u"n");         // taloon, järveen, asiaan
                    Add(g + H(u"a"));          // taloa, järveä, asiaa
                    Possessives(g);
                    if (AnyAccepted({g + u"mpi"})) {
                        for (const char16_t* e : kComparative) Add(g + H(e));  // nopeampi
                    }
                }
                Plurals(g);
            }
        }
    }

    // The third person's possessive after a case: talossaan, talolleen,
    // the commonest in running text (the others are left out: they would
    // double the list).
    void Possessives(const Form& stem) {
        if (!AnyAccepted({stem + H(u"ssaan"), stem + H(u"llaan")})) return;
        for (const char16_t* c : kPossessed) {
            const Form form = stem + H(c);
            Add(form + form.back() + u"n");
        }
    }

    void Plurals(const Form& g) {
        std::vector<Form> stems;
        const char16_t last = g.back();
        if (g.size() >= 2 && g[g.size() - 2] == last && IsVowel(last)) {
            stems.push_back(DropLast(g, 1) + u"i");  // maa, maissa; huonee, huoneissa
        } else if (EndsWith(g, u"ie") || EndsWith(g, u"uo") || EndsWith(g, u"yö")) {
            stems.push_back(DropLast(g, 2) + last + u"i");  // tie, teillä
        } else if (last == u'a') {
            stems.push_back(DropLast(g, 1) + u"i");   // koira, koirissa
            stems.push_back(DropLast(g, 1) + u"oi");  // kala, kaloissa
        } else if (last == u'ä' || last == u'e') {
            stems.push_back(DropLast(g, 1) + u"i");  // kylä, kylissä; järve, järvissä
        } else if (last == u'i') {
            stems.push_back(DropLast(g, 1) + u"ei");  // tuoli, tuoleissa
        } else if (last == u'o' || last == u'u' || last == u'y' || last == u'ö') {
            stems.push_back(g + u"i");  // talo, taloissa
        }
        for (const Form& p : stems) {
            if (p.size() < 2 || !AnyAccepted({p + H(u"ssa"), p + H(u"na"), p + H(u"lla")})) continue;
            for (const char16_t* e : kPlural) Add(p + H(e));
            Possessives(p);
            const bool afterVowel = IsVowel(p[p.size() - 2]);
            if (afterVowel) {
                const Form j = DropLast(p, 1) + u"j";
                Add(j + u"en");    // talojen
                Add(j + H(u"a"));  // taloja
                Add(p + u"hin");   // taloihin
            } else {
                Add(p + u"en");    // järvien
                Add(p + H(u"a"));  // järviä
                Add(p + u"in");    // järviin
            }
            Add(p + u"den");    // maiden, huoneiden
            Add(p + H(u"ta"));  // huoneita
            Add(p + u"hin");    // huoneisiin is rarer than this
            Add(p + u"siin");   // huoneisiin
        }
    }

    // The present, past and conditional of a stem and its persons, and
    // the forms made on the present stem.
    void Persons(const Form& stem, bool longThird) {
        for (const char16_t* e : kPersons) Add(stem + H(e));
        Add(stem);  // the form after the negative verb: en lähde
        if (longThird && !EndsInTwoVowels(stem)) Add(stem + stem.back());  // lähtee, puhuu
        for (const char16_t* e : kInfinitives) Add(stem + H(e));
    }
    void Past(const Form& past) {
        for (const char16_t* e : kPastPersons) Add(past + H(e));
    }
    // The active past participle on `active` (puhun-ut, tull-ut) and the
    // passive on `passive`: with a doubled t after a vowel stem (puhu-ttiin,
    // halu-ttiin), else with one (syö-tiin, tul-tiin).
    void Participles(const Form& active, const Form& passive, bool doubled) {
        Add(active + H(u"ut"));
        Add(active + u"eet");
        Add(active + H(u"utta"));
        if (doubled) {
            Add(passive + H(u"taan"));  // puhutaan, lähdetään
            for (const char16_t* e : {u"ttiin", u"ttu", u"ttua", u"ttava", u"ttavan", u"ttaisiin"}) {
                Add(passive + H(e));
            }
        } else {
            for (const char16_t* e : {u"tiin", u"tu", u"tua", u"tava", u"tavan", u"taisiin"}) Add(passive + H(e));
        }
    }

    void Verbs() {
        const Form& w = m_word;
        if (w.size() < 3 || (w.back() != u'a' && w.back() != u'ä')) return;
        const char16_t a = w.back();
        const char16_t before = w[w.size() - 2];
        const Form root = DropLast(w, 2);  // less the last two letters
        if (IsVowel(before)) {
            // puhua, lähteä, antaa: the stem less the a.
            const Form strong = DropLast(w, 1);
            for (const Form& g : FinnishGrades(strong)) {
                if (!AnyAccepted({g + u"n", g + H(u"vat"), g + H(u"maan")})) continue;
                Persons(g, true);
                const char16_t v = g.back();
                if (v == u'i') {
                    Past(g);  // oppi
                } else if (v == u'a' || v == u'ä' || v == u'e') {
                    Past(DropLast(g, 1) + u"i");  // lähti, antoi
                    if (v == u'a') Past(DropLast(g, 1) + u"oi");
                    Past(DropLast(g, 1) + u"isi");                                              // lähtisi
                    if (g.size() > 3 && g[g.size() - 2] == u't') Past(DropLast(g, 2) + u"si");  // tiesi, tallensi
                } else {
                    Past(g + u"i");  // puhui
                }
                Past(g + u"isi");  // puhuisi, antaisi
                Add(g + H(u"essa"));
                Add(DropLast(g, 1) + H(u"iessa"));  // lähtiessä
                Form passive = g;
                if (v == u'a' || v == u'ä') passive.back() = u'e';  // annetaan
                Participles(g + u"n", passive, true);
            }
        } else if (before == u'd' && root.size() >= 2 && IsVowel(root.back())) {
            // syödä, saada, voida: the stem less -da.
            if (!AnyAccepted({root + u"n", root + H(u"vat")})) return;
            Persons(root, false);
            Form past = root;
            if (EndsWith(root, u"ie") || EndsWith(root, u"uo") || EndsWith(root, u"yö")) {
                past = DropLast(root, 2) + root.back() + u"i";  // söi, joi
            } else if (root.back() != u'i') {
                past = DropLast(root, 1) + u"i";  // sai
            }
            Past(past);
            Past(past + u"si");  // söisi, saisi
            Add(DropLast(w, 1) + H(u"essa"));
            Participles(root + u"n", root, false);
            Add(w + H(u"an"));  // syödään
        } else if (before == u't' && root.size() >= 2 && IsVowel(root.back())) {
            // haluta, tavata (-a- stems); tarvita (-itse-), vanheta (-ene-).
            const Form third = root + a;  // halua
            for (const Form& g : FinnishGrades(third)) {
                if (!AnyAccepted({g + u"n", g + H(u"vat")})) continue;
                Persons(g, true);
                Past(g + u"isi");
                Past(DropLast(g, 2) + u"isi");
            }
            if (root.back() == u'i') Verb5(root);
            if (root.back() == u'e') Verb6(root);
            if (AnyAccepted({root + u"si", root + H(u"sivat")})) {
                Past(root + u"si");  // halusi, tapasi
                for (const Form& g : FinnishGrades(root)) Past(g + u"si");
            }
            Participles(root + u"nn", root, true);  // halunnut, haluttiin
        } else if ((before == u'l' || before == u'n' || before == u'r' || before == u's') && root.size() >= 2) {
            // tulla, mennä, purra: the stem in -e, its consonants strong
            // before the last one (ajatella, ajattelen).
            const Form& base = root;  // tul, men, pur
            std::vector<Form> stems = FinnishGrades(base + u"e");
            for (const Form& g : FinnishGrades(DropLast(base, 1))) stems.push_back(g + base.back() + u"e");
            for (const Form& g : stems) {
                if (!AnyAccepted({g + u"n", g + H(u"vat")})) continue;
                Persons(g, true);
                Past(DropLast(g, 1) + u"i");    // tuli, ajatteli
                Past(DropLast(g, 1) + u"isi");  // tulisi
            }
            Add(DropLast(w, 1) + H(u"essa"));              // tullessa
            Participles(base + base.back(), base, false);  // tullut, tultiin
            Add(w + H(u"an"));                             // tullaan
        } else if (EndsWith(w, H(u"sta")) && root.size() >= 2) {
            const Form base = DropLast(w, 2);  // nous
            for (const Form& g : FinnishGrades(base + u"e")) {
                if (!AnyAccepted({g + u"n", g + H(u"vat")})) continue;
                Persons(g, true);
                Past(DropLast(g, 1) + u"i");    // nousi
                Past(DropLast(g, 1) + u"isi");  // nousisi
            }
            Add(DropLast(w, 1) + H(u"essa"));       // noustessa
            Participles(base + u"s", base, false);  // noussut, noustiin
            Add(w + H(u"an"));                      // noustaan
        }
    }

    // tarvita: tarvitse-, tarvitsi; vanheta: vanhene-, vanheni.
    void Verb5(const Form& root) {
        const Form stem = root + u"tse";
        if (!AnyAccepted({stem + u"n", stem + H(u"vat")})) return;
        Persons(stem, true);
        Past(root + u"tsi");
        Past(root + u"tsisi");
    }
    void Verb6(const Form& root) {
        for (const Form& g : FinnishGrades(root)) {  // lämmetä, lämpenee
            const Form stem = g + u"ne";
            if (!AnyAccepted({stem + u"n", stem + H(u"vat")})) continue;
            Persons(stem, true);
            Past(g + u"ni");
            Past(g + u"nisi");
        }
    }

    Form m_word;
    bool m_capital;
    bool m_back;
    const FinnishChecker* m_accepted;
    std::map<Form, bool> m_checked;
    std::set<Form> m_forms;
};

}  // namespace

bool FinnishBackVowels(const std::u16string& word) {
    for (auto it = word.rbegin(); it != word.rend(); ++it) {
        if (*it == u'a' || *it == u'o' || *it == u'u') return true;
        if (*it == u'ä' || *it == u'ö' || *it == u'y') return false;
    }
    return false;
}

std::u16string FinnishHarmonised(const std::u16string& ending, bool back) {
    if (back) return ending;
    std::u16string out = ending;
    for (char16_t& c : out) {
        if (c == u'a') c = u'ä';
        if (c == u'o') c = u'ö';
        if (c == u'u') c = u'y';
    }
    return out;
}

std::vector<std::u16string> FinnishGrades(const std::u16string& stem) {
    std::vector<std::u16string> out{stem};
    size_t end = stem.size();
    while (end > 0 && IsVowel(stem[end - 1])) --end;
    if (end == 0 || end == stem.size()) return out;
    size_t start = end;
    while (start > 0 && !IsVowel(stem[start - 1])) --start;
    if (start == 0) return out;  // no vowel before the consonants
    const std::u16string cluster = stem.substr(start, end - start);
    const auto add = [&](const std::u16string& from, const std::u16string& to) {
        // A one-letter grade stands alone between vowels (katu, not kasku).
        if (from.size() == 1 && cluster.size() != 1) return;
        if (from.size() > cluster.size() || !EndsWith(cluster, from)) return;
        std::u16string g = stem.substr(0, end - from.size()) + to + stem.substr(end);
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    };
    for (const GradePair& p : kGradePairs) add(p.strong, p.weak);  // weakened
    for (const GradePair& p : kGradePairs) {
        if (p.weak[0] != 0) add(p.weak, p.strong);  // strengthened
    }
    return out;
}

std::vector<std::u16string> FinnishCandidateForms(const std::u16string& headword) {
    return Builder(headword, nullptr).Forms();
}

std::vector<std::u16string> AcceptedFinnishForms(const std::vector<std::u16string>& headwords,
                                                 const std::function<FinnishChecker()>& makeChecker, unsigned threads) {
    std::vector<const std::u16string*> words;
    for (const auto& w : headwords) {
        if (w.size() < 2 || !std::all_of(w.begin() + 1, w.end(), IsFinnishLetter) ||
            (!IsFinnishLetter(w[0]) && LowerOfCapital(w[0]) == 0)) {
            continue;
        }
        words.push_back(&w);
    }
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::set<std::u16string> all;
    const auto work = [&]() {
        const FinnishChecker checker = makeChecker();
        std::vector<std::u16string> found;
        for (size_t i = next++; i < words.size(); i = next++) {
            auto forms = Builder(*words[i], &checker).Forms();
            found.insert(found.end(), forms.begin(), forms.end());
        }
        std::lock_guard<std::mutex> hold(lock);
        all.insert(found.begin(), found.end());
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < std::max(threads, 1u); ++t) workers.emplace_back(work);
    work();
    for (auto& t : workers) t.join();
    return {all.begin(), all.end()};
}

}  // namespace wordlists
