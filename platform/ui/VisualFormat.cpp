// LayoutConstraint::constraintsWithVisualFormat: a small recursive-descent parser over the
// visual format text, producing constraints between neighbours along one axis and size
// constraints for each bracketed view.
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

#include <cctype>
#include <optional>

namespace platform {

namespace {

// The platform's standard spaces: between siblings, and between a view and its superview's edge.
constexpr double SiblingSpace = 8;
// A bare "-" uses this value when it leaves the opening "|" or meets the closing one. SiblingSpace
// is used between two bracketed views.
constexpr double EdgeSpace = 20;

// Every parse failure goes through here. The position is an offset into the text with whitespace
// removed, and that stripped text is what gets quoted, not the caller's original string.
Error formatError(const std::string& message, std::string_view format, size_t position)
{
    return Error("platform.LayoutConstraint", 10,
                 "visual format: " + message + " at position " + std::to_string(position) + " in \"" +
                     std::string(format) + "\"");
}

// One relation such as ">=50@750": a relation, then either a constant or another view, then a
// priority. Default-constructed it means == 0 at required priority, which is how a touching
// connection is expressed.
struct Predicate {
    LayoutRelation relation{LayoutRelation::Equal};
    double constant{0};
    View* view{nullptr}; // relates to this view's length instead of a constant
    LayoutPriority priority{LayoutPriorityRequired};
};

// A bracketed view with its size predicates, or the superview edge when view is null. connect and
// parse tell the two apart by that null.
struct Element {
    View* view{nullptr}; // null for the superview edge "|"
    std::vector<Predicate> lengths;
};

class Parser {
public:
    // Both maps are held by reference, so they must outlive the parser. m_format is a view into
    // the caller's string.
    Parser(std::string_view format, const std::map<std::string, double>& metrics,
           const std::map<std::string, View*>& views)
        : m_format(format), m_metrics(metrics), m_views(views)
    {
    }

    // Reads the text left to right, keeping the previous element and the connection parsed after
    // it, so constraints come out in reading order. Example: "|-[a(50)]-[b]|" gives a.leading ==
    // superview.leading + 20, then a.width == 50, then b.leading == a.trailing + 8, then
    // superview.trailing == b.trailing + 0 for the touching end.
    ErrorOr<std::vector<std::shared_ptr<LayoutConstraint>>> parse()
    {
        bool vertical = false;
        // The orientation prefix is optional and defaults to horizontal. It picks the three
        // attributes that every later constraint uses.
        if (consume("V:"))
            vertical = true;
        else
            consume("H:");
        m_leading = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
        m_trailing = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
        m_length = vertical ? LayoutAttribute::Height : LayoutAttribute::Width;

        std::optional<Element> previous;
        if (consume("|"))
            previous = Element{};
        // An empty optional means there is no link to make, which differs from a list holding one
        // touching predicate. Without an opening "|" it stays empty, so the first view gets no
        // leading constraint.
        std::optional<std::vector<Predicate>> pendingConnection;
        if (previous)
            pendingConnection = TRY(parseConnection(true));

        while (m_position < m_format.size()) {
            if (peek() == '|') {
                ++m_position;
                if (!previous)
                    return formatError("the superview edge needs a view before it", m_format, m_position);
                Element edge;
                TRY(connect(*previous, edge, pendingConnection));
                pendingConnection.reset();
                // Text after the closing edge is an error rather than being ignored.
                if (m_position != m_format.size())
                    return formatError("nothing may follow the closing edge", m_format, m_position);
                break;
            }
            Element element = TRY(parseView());
            if (previous)
                TRY(connect(*previous, element, pendingConnection));
            TRY(addLengths(element));
            previous = element;
            pendingConnection.reset();
            // A connection is parsed only while text remains. A format ending in "]" leaves the
            // last view with no trailing constraint.
            if (m_position < m_format.size())
                pendingConnection = TRY(parseConnection(false));
        }
        // This rejects empty text, and also "|" alone, which sets previous but holds no bracketed
        // view.
        if (!previous || !m_sawView)
            return formatError("no view", m_format, m_position);
        return m_constraints;
    }

private:
    char peek() const { return m_position < m_format.size() ? m_format[m_position] : '\0'; }

    bool consume(std::string_view text)
    {
        // On a mismatch the position stays where it was, which lets callers try alternatives one
        // after another.
        if (m_format.substr(m_position).starts_with(text)) {
            m_position += text.size();
            return true;
        }
        return false;
    }

    // Takes the longest run of letters, digits and underscores. It may return empty without
    // moving, and callers treat that as an unknown name.
    std::string parseName()
    {
        size_t start = m_position;
        while (
            m_position < m_format.size() &&
            (std::isalnum(static_cast<unsigned char>(m_format[m_position])) || m_format[m_position] == '_'))
            ++m_position;
        return std::string(m_format.substr(start, m_position - start));
    }

    ErrorOr<double> parseNumberOrMetric()
    {
        size_t start = m_position;
        // Only the first character may be '-'. strtod must consume every collected character, so
        // "1.2.3" or a lone "-" fail as a bad number, and an overflow to infinity fails the
        // finiteness check.
        if (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '-' || peek() == '.') {
            ++m_position;
            while (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.')
                ++m_position;
            std::string number(m_format.substr(start, m_position - start));
            char* end = nullptr;
            double value = std::strtod(number.c_str(), &end);
            if (end != number.c_str() + number.size() || !std::isfinite(value))
                return formatError("bad number", m_format, start);
            return value;
        }
        std::string name = parseName();
        auto found = m_metrics.find(name);
        // Text that is not numeric is looked up as a metric. The error points at where the name
        // began.
        if (name.empty() || found == m_metrics.end())
            return formatError("unknown metric \"" + name + "\"", m_format, start);
        if (!std::isfinite(found->second))
            return formatError("metric \"" + name + "\" is not a finite number", m_format, start);
        return found->second;
    }

    ErrorOr<Predicate> parsePredicate(bool allowView)
    {
        Predicate predicate;
        // The relation is optional; with no operator the predicate keeps the default ==.
        if (consume("=="))
            predicate.relation = LayoutRelation::Equal;
        else if (consume(">="))
            predicate.relation = LayoutRelation::GreaterThanOrEqual;
        else if (consume("<="))
            predicate.relation = LayoutRelation::LessThanOrEqual;
        size_t start = m_position;
        // A name starting with a letter is tested as a metric first, so a metric hides a view of
        // the same name.
        std::string name = std::isalpha(static_cast<unsigned char>(peek())) ? parseName() : std::string();
        if (!name.empty() && !m_metrics.contains(name)) {
            auto view = m_views.find(name);
            // Views are accepted only in a view's own size list. In a spacing, a name that is not
            // a metric is an error.
            if (!allowView || view == m_views.end() || !view->second)
                return formatError("unknown view or metric \"" + name + "\"", m_format, start);
            predicate.view = view->second;
        } else {
            // Rewinding lets parseNumberOrMetric reread a metric name, or read a number when no
            // name was taken.
            m_position = start;
            predicate.constant = TRY(parseNumberOrMetric());
        }
        if (consume("@")) {
            double priority = TRY(parseNumberOrMetric());
            // A priority outside 1 to LayoutPriorityRequired is refused. A metric may supply the
            // value, as in "@prio".
            if (!(priority >= 1 && priority <= LayoutPriorityRequired))
                return formatError("a priority must be between 1 and 1000", m_format, m_position);
            predicate.priority = static_cast<LayoutPriority>(priority);
        }
        return predicate;
    }

    ErrorOr<std::vector<Predicate>> parsePredicateList(bool allowView)
    {
        std::vector<Predicate> list;
        // Without parentheses exactly one predicate is read. With them, one or more
        // comma-separated predicates are read, e.g. "(>=50,<=100)" yields two.
        if (!consume("(")) {
            list.push_back(TRY(parsePredicate(allowView)));
            return list;
        }
        do
            list.push_back(TRY(parsePredicate(allowView)));
        while (consume(","));
        if (!consume(")"))
            return formatError("expected \")\"", m_format, m_position);
        return list;
    }

    // "" (touching), "-" (standard space) or "-predicates-". An empty list means touching.
    ErrorOr<std::vector<Predicate>> parseConnection(bool fromEdge)
    {
        if (!consume("-"))
            return std::vector<Predicate>{Predicate{}};
        // A bare "-" is recognised by peeking at the "[" or "|" that follows, which is left for
        // the caller to consume.
        if (peek() == '[' || peek() == '|')
            return std::vector<Predicate>{
                Predicate{LayoutRelation::Equal, fromEdge || peek() == '|' ? EdgeSpace : SiblingSpace}};
        // Spacings cannot name views, so a spacing is a constant or a metric such as "-(>=10)-" or
        // "-gap-".
        auto list = TRY(parsePredicateList(false));
        if (!consume("-"))
            return formatError("expected \"-\" after a spacing", m_format, m_position);
        return list;
    }

    ErrorOr<Element> parseView()
    {
        if (!consume("["))
            return formatError("expected \"[\"", m_format, m_position);
        size_t start = m_position;
        std::string name = parseName();
        auto found = m_views.find(name);
        // A name missing from the map, or mapped to null, is refused.
        if (name.empty() || found == m_views.end() || !found->second)
            return formatError("unknown view \"" + name + "\"", m_format, start);
        Element element{found->second, {}};
        if (peek() == '(')
            element.lengths = TRY(parsePredicateList(true));
        if (!consume("]"))
            return formatError("expected \"]\"", m_format, m_position);
        m_sawView = true;
        // The superview comes from the first view parsed and is used for every edge constraint. It
        // may be null, which connect reports only when an edge is actually used.
        if (!m_superview)
            m_superview = element.view->superview();
        return element;
    }

    ErrorOr<void> add(LayoutItem& first, LayoutAttribute firstAttribute, const Predicate& predicate,
                      LayoutItem* second, LayoutAttribute secondAttribute, double constant)
    {
        // Every constraint has multiplier 1. A failure in create or setPriority ends the parse,
        // and the constraints built so far are not returned.
        auto constraint = TRY(LayoutConstraint::create(first, firstAttribute, predicate.relation, second,
                                                       secondAttribute, 1.0, constant));
        TRY(constraint->setPriority(predicate.priority));
        m_constraints.push_back(std::move(constraint));
        return {};
    }

    // later.leading (relation) earlier.trailing + spacing, with the superview's edges at either end.
    ErrorOr<void> connect(const Element& earlier, const Element& later,
                          const std::optional<std::vector<Predicate>>& connection)
    {
        // When there is no pending connection, as for a first view after no opening "|", the pair
        // stays unlinked.
        if (!connection)
            return {};
        if ((!earlier.view || !later.view) && !m_superview)
            return formatError("a view related to the superview edge has no superview", m_format, m_position);
        // Each predicate in a list becomes its own constraint, so "-(>=8,<=20)-" yields two
        // between the same edges. At the closing edge the superview's trailing is the first item,
        // so a positive constant still means space inside the edge.
        for (const Predicate& spacing : *connection) {
            if (!earlier.view)
                TRY(add(*later.view, m_leading, spacing, m_superview, m_leading, spacing.constant));
            else if (!later.view)
                TRY(add(*m_superview, m_trailing, spacing, earlier.view, m_trailing, spacing.constant));
            else
                TRY(add(*later.view, m_leading, spacing, earlier.view, m_trailing, spacing.constant));
        }
        return {};
    }

    ErrorOr<void> addLengths(const Element& element)
    {
        for (const Predicate& length : element.lengths) {
            // "[a(==b)]" gives a.width == b.width with constant 0. A constant length has no second
            // item.
            if (length.view)
                TRY(add(*element.view, m_length, length, length.view, m_length, 0));
            else
                TRY(add(*element.view, m_length, length, nullptr, LayoutAttribute::NotAnAttribute,
                        length.constant));
        }
        return {};
    }

    std::string_view m_format;
    const std::map<std::string, double>& m_metrics;
    const std::map<std::string, View*>& m_views;
    // Offset into m_format; every error position is taken from it.
    size_t m_position{0};
    LayoutAttribute m_leading{LayoutAttribute::Leading};
    LayoutAttribute m_trailing{LayoutAttribute::Trailing};
    LayoutAttribute m_length{LayoutAttribute::Width};
    View* m_superview{nullptr};
    bool m_sawView{false};
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
};

} // namespace

ErrorOr<std::vector<std::shared_ptr<LayoutConstraint>>>
LayoutConstraint::constraintsWithVisualFormat(std::string_view format,
                                              const std::map<std::string, double>& metrics,
                                              const std::map<std::string, View*>& views)
{
    // All whitespace is removed before parsing, so "[a] - [b]" reads as "[a]-[b]". Error positions
    // therefore count the stripped text.
    std::string compact;
    for (char character : format) {
        if (!std::isspace(static_cast<unsigned char>(character)))
            compact += character;
    }
    // compact lives until parse returns, and the parser's m_format views it.
    return Parser(compact, metrics, views).parse();
}

} // namespace platform
