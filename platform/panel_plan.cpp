/*
 * Turns a panel file's JSON text into a PanelPlan and stops at the first problem it meets.
 * ReadPanelPlan picks the panel by its resource number, fills in the plan's own fields, then
 * passes the control entries one by one to a ControlChecker that appends to the same plan. Since
 * both work on that one plan, the checker's id search serves to catch duplicates during the loop
 * and missing registered controls after it. The checker writes a bare reason to *error, which
 * ReadPanelPlan then wraps with the panel and source. After a failure the plan may be left partly
 * filled.
 */
#include "platform/panel_plan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

struct KindName { const char *name; CtrlKind kind; };
constexpr KindName kKinds[] = {
    {"numeric", CtrlKind::Numeric}, {"string", CtrlKind::String},   {"ring", CtrlKind::Ring},
    {"command", CtrlKind::Command}, {"toggle", CtrlKind::Toggle},   {"radio", CtrlKind::Radio},
    {"check", CtrlKind::Check},     {"textbox", CtrlKind::TextBox}, {"textmsg", CtrlKind::TextMsg},
    {"picture", CtrlKind::Picture}, {"decoration", CtrlKind::Decoration},
    {"graph", CtrlKind::Graph},     {"stripchart", CtrlKind::StripChart},
};

// The range here stands in for a numeric entry's missing min or max. The float and double limits
// are rounded to just inside what the types can hold.
struct TypeName { const char *name; CtrlType type; double min, max; };
constexpr TypeName kTypes[] = {
    {"u16", CtrlType::U16, 0, 65535},
    {"int", CtrlType::Int, -2147483648.0, 2147483647.0},
    {"uint", CtrlType::UInt, 0, 4294967295.0},
    {"float", CtrlType::Float, -3.4e38, 3.4e38},
    {"double", CtrlType::Double, -1.7e308, 1.7e308},
};

class ControlChecker {
public:
    // The plan and the error text stay the caller's and must outlive the checker; fail writes
    // through error without a null test.
    ControlChecker(PanelPlan &panel, QString *error) : panel_(panel), error_(error) {}

    // The control is appended after its last check, so a refused entry leaves the plan's controls
    // as they were.
    bool add(const QJsonObject &o) {
        ControlPlan c;
        c.entry = o;
        const QString kindName = o.value("kind").toString();
        bool kindKnown = false;
        for (const KindName &k : kKinds)
            if (kindName == QLatin1String(k.name)) { c.kind = k.kind; kindKnown = true; }
        if (!kindKnown) return fail(QStringLiteral("unknown control kind \"%1\"").arg(kindName));

        c.name = o.value("name").toString();
        if (c.name.isEmpty()) {
            // Decorations and labels may stay anonymous; anything the user can
            // operate must be known to the program.
            if (c.kind != CtrlKind::Decoration && c.kind != CtrlKind::TextMsg)
                return fail(QStringLiteral("a %1 control without a name").arg(kindName));
            // Ids count up from the plan's starting value: the first anonymous control gets 10000,
            // the next 10001.
            c.id = panel_.nextDynamicId++;
        } else if (!LookupControlId(c.name, panel_.resource, &c.id)) {
            return fail(QStringLiteral("unknown control \"%1\"").arg(c.name));
        } else if (has(c.id)) {
            // The lookup in the branch before has set c.id by now, so duplicates are judged by id,
            // and the order of these branches matters.
            return fail(QStringLiteral("control \"%1\" appears twice").arg(c.name));
        }

        const QString cb = o.value("callback").toString();
        if (!cb.isEmpty()) {
            bool found = false;
            // The flag decides whether the name is known, not the returned pointer.
            c.callback = LookupCtrlCallback(cb, &found);
            if (!found) return fail(QStringLiteral("unknown callback \"%1\"").arg(cb));
        }

        if (!configureType(c, o)) return false;
        if (c.kind == CtrlKind::Ring && !configureItems(c, o)) return false;
        panel_.controls.push_back(std::move(c));
        return true;
    }

    bool has(int id) const {
        return std::any_of(panel_.controls.begin(), panel_.controls.end(),
                           [id](const ControlPlan &c) { return c.id == id; });
    }

private:
    // Returns false so that a check can give its reason and leave in one statement.
    bool fail(const QString &why) {
        *error_ = why;
        return false;
    }

    bool configureType(ControlPlan &c, const QJsonObject &o) {
        switch (c.kind) {
            case CtrlKind::Numeric: {
                // A missing type, or one that is not a string, counts as "int".
                const QString t = o.value("type").toString("int");
                bool known = false;
                for (const TypeName &tn : kTypes)
                    if (t == QLatin1String(tn.name)) {
                        c.type = tn.type;
                        // The two ends fall back separately: a u16 with just "min": 10 runs from
                        // 10 to 65535.
                        c.min = o.value("min").toDouble(tn.min);
                        c.max = o.value("max").toDouble(tn.max);
                        known = true;
                    }
                if (!known) return fail(QStringLiteral("unknown value type \"%1\" of \"%2\"").arg(t, c.name));
                // Runs after the defaults are in, so a uint with just "max": -1 is refused, as its
                // min is 0. Equal ends pass.
                if (c.min > c.max) return fail(QStringLiteral("min above max in \"%1\"").arg(c.name));
                break;
            }
            case CtrlKind::Ring: case CtrlKind::Toggle: case CtrlKind::Radio: case CtrlKind::Check:
                // These hold a whole number but keep the unlimited default range; the entry's min
                // and max are not read.
                c.type = CtrlType::Int;
                break;
            case CtrlKind::String: case CtrlKind::TextBox: case CtrlKind::TextMsg:
                c.type = CtrlType::Text;
                break;
            default:
                c.type = CtrlType::None;
        }
        c.indicator = o.value("indicator").toBool(false);
        return true;
    }

    // The port table is read when the ring is built (it always lists at
    // least one entry); a ring of its own items needs one at least.
    bool configureItems(ControlPlan &c, const QJsonObject &o) {
        // "items" is either the word "ports" or an array; an array reads as an empty string here
        // and goes on to the loop.
        if (o.value("items").toString() == QLatin1String("ports")) {
            c.portList = true;
            return true;
        }
        for (const QJsonValue &item : o.value("items").toArray()) {
            const QJsonArray pair = item.toArray();
            // An item is a [label, value] pair. Reading past the end of a short one gives a
            // default, so ["Off"] becomes "Off" with value 0.
            c.items.emplace_back(pair.at(0).toString(), pair.at(1).toDouble());
        }
        // A missing or non-array "items" gives the loop nothing to read and ends here as well.
        if (c.items.empty()) return fail(QStringLiteral("ring \"%1\" without items").arg(c.name));
        return true;
    }

    PanelPlan &panel_;
    QString *error_;
};

}  // namespace

int ReadPanelPlan(const QByteArray &text, const QString &source, int resource, PanelPlan *plan, QString *error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (doc.isNull()) {
        *error = QStringLiteral("%1 is not a panel file: %2 at offset %3")
                     .arg(source, parseError.errorString()).arg(parseError.offset);
        return UIE_BadFile;
    }
    QJsonObject panel;
    // A top level that is not an object, or has no "panels" array, runs no rounds and is reported
    // as a missing panel. The loop goes on after a match, so of two panels with the same number
    // the last counts.
    for (const QJsonValue &p : doc.object().value("panels").toArray())
        if (p.toObject().value("resource").toInt() == resource) panel = p.toObject();
    if (panel.isEmpty()) {
        *error = QStringLiteral("%1 holds no panel %2").arg(source).arg(resource);
        return UIE_BadPanel;
    }

    *plan = PanelPlan();
    // Must be set before the checker runs, because add looks control names up under this number.
    // The reset just before keeps controls from an earlier read out of the duplicate test.
    plan->resource = resource;
    plan->title = panel.value("title").toString();
    plan->width = panel.value("width").toInt(800);
    plan->height = panel.value("height").toInt(600);
    const QString cb = panel.value("callback").toString();
    if (!cb.isEmpty()) {
        bool found = false;
        plan->callback = LookupPanelCallback(cb, &found);
        if (!found) {
            *error = QStringLiteral("panel %1: unknown callback \"%2\"").arg(resource).arg(cb);
            return UIE_BadPanel;
        }
    }

    ControlChecker checker(*plan, error);
    bool ok = true;
    for (const QJsonValue &c : panel.value("controls").toArray())
        if (!checker.add(c.toObject())) { ok = false; break; }
    // Missing controls can be told only once the whole list is in; after a bad entry the search is
    // skipped, so that its reason is kept.
    if (ok)
        for (const auto &[name, id] : RegisteredControls(resource))
            if (!checker.has(id)) {
                *error = QStringLiteral("control \"%1\" is missing").arg(name);
                ok = false;
                break;
            }
    // The reason is read before *error is overwritten, so it ends up inside the longer message.
    // Source and reason go in with one arg call, which leaves a "%3" in a file name as plain text.
    if (!ok) {
        *error = QStringLiteral("panel %1 of %2: %3").arg(resource).arg(source, *error);
        return UIE_BadControl;
    }
    return 0;
}
