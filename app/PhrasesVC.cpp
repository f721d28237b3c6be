/*
 * Shows one category's phrases as a table whose rows come from one of two cell layouts, chosen by
 * a bar button and stored in user defaults under "themeCell". `viewDidLoad` reads the stored
 * layout, takes the title from the first phrase's category, makes the screen the table's delegate
 * and data source, and warms the rows' text before the screen slides in. `m_themeCell` decides the
 * reuse identifier, the row height and, with `m_cellBgColor`, the colours; a layout switch changes
 * all three and reloads the table. Play buttons call back into `playPhraseSound`, which keeps at
 * most one player in `m_sound`.
 */
#include "app/PhrasesVC.h"

#include "app/Configuration.h"
#include "app/PhraseCell.h"
#include "app/PhraseTextWarmUp.h"
#include "app/SoundManager.h"
#include "app/TextMeasure.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/UserDefaults.h"

namespace app {

// The previous player goes to `SoundManager::play`, which may reuse it, and the player it answers
// is started before it is returned.
std::unique_ptr<platform::AudioPlayer> playPhrase(const Phrase& phrase, platform::PlaybackSpeed speed,
                                                  std::unique_ptr<platform::AudioPlayer> previous)
{
    // A phrase without a sound name finds no recording, like a missing file.
    auto player = SoundManager::play(platform::lowercased(phrase.sound().value_or("")), speed, "mp3",
                                     std::move(previous));
    player->play();
    return player;
}

// The background of the alternative layout, which is also given to its cells; a new value is built
// on each call.
platform::Color PhrasesVC::alternativeBackgroundColor()
{
    return platform::Color(210.0f / 255.0f, 211.0f / 255.0f, 214.0f / 255.0f, 1.0);
}

bool PhrasesVC::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    // Only the table outlet is handled here; every other name goes to the base class so that its
    // own outlets still connect.
    if (property != "phraresTable")
        return BannerHostVC::setOutlet(property, value);
    m_phraresTable = value.viewAs<platform::TableView>();
    return true;
}

void PhrasesVC::viewDidLoad()
{
    setIsBackBtn(true);
    // `phraseAt` answers null for a missing or empty list, so such a screen gets an empty title
    // rather than a crash.
    const Phrase* first = phraseAt(0);
    navigationItem().setTitle(first ? first->category().value_or("") : "");
    BaseVC::viewDidLoad();
    if (auto* table = phraresTable()) {
        table->setDelegate(this);
        table->setDataSource(this);
    }
    navigationItem().setRightBarButtonItem(makeBarButtonItem("layoutchange", [this] { rightBtnPressed(); }));
    // Only the two layouts are ever stored; anything else found there is read as the default.
    auto stored = defaults().stringForKey("themeCell");
    // An unset key or an unknown value such as "PhraseCell7" gives the default layout, and
    // `m_themeCell` is set on every load.
    m_themeCell = stored == alternativeLayout ? alternativeLayout : defaultLayout;
    // Only the alternative layout needs a colour change; `m_cellBgColor` already starts out white
    // for the default.
    if (m_themeCell == alternativeLayout)
        applyLayoutColor(alternativeBackgroundColor());
    // The push that shows this screen starts its slide once this is done; its first frame would
    // otherwise pay for the rows' first sight in the process (their faces found and opened, their texts
    // shaped, their glyphs rasterized: tens of milliseconds at the first category opened), and the slide,
    // timed from the push, would show its first frame late into its course.
    platform::TextWarmUp::warmNow(rowTextSamples());
}

// Reads the label fonts from a template row of the layout in use and pairs each one with the
// phrases' distinct characters from `PhraseTextWarmUp::charactersOf`. The result is empty when
// there are no phrases, no table or no `PhraseCell` to read, and a label the row lacks adds no
// sample.
std::vector<platform::TextWarmUp::Sample> PhrasesVC::rowTextSamples()
{
    auto* table = phraresTable();
    // This is dequeued without an index path, so it only serves as a template and is never shown.
    auto* row = table ? dynamic_cast<PhraseCell*>(
                            table->dequeueReusableCellWithIdentifier(m_themeCell.value_or(defaultLayout)))
                      : nullptr;
    if (!m_phrases || !row)
        return {};
    auto characters = PhraseTextWarmUp::charactersOf(*m_phrases);
    std::vector<platform::TextWarmUp::Sample> samples;
    auto add = [&samples](std::string text, const platform::Label* label) {
        if (label)
            samples.push_back({std::move(text), label->font()});
    };
    add(std::move(characters.english), row->english());
    add(std::move(characters.chinese), row->chinese());
    add(std::move(characters.pronone), row->pronone());
    return samples;
}

void PhrasesVC::viewWillAppear(bool)
{
    loadBanner();
}

void PhrasesVC::rightBtnPressed()
{
    // Anything other than the default, including an unset optional, switches back to the default.
    bool toAlternative = m_themeCell == defaultLayout;
    m_themeCell = toAlternative ? alternativeLayout : defaultLayout;
    // Stored so that every screen loaded later opens in this layout.
    defaults().setStringForKey(*m_themeCell, "themeCell");
    applyLayoutColor(toAlternative ? alternativeBackgroundColor() : platform::Color::whiteColor());
    // The reload makes each row dequeue again with the new identifier and pick up the new
    // `m_cellBgColor`.
    if (auto* table = phraresTable())
        table->reloadData();
}

void PhrasesVC::applyLayoutColor(const platform::Color& color)
{
    view().setBackgroundColor(color);
    // Read by `tableViewCellForRowAtIndexPath`, so the cells only change colour once the rows are
    // filled again.
    m_cellBgColor = color;
}

const Phrase* PhrasesVC::phraseAt(int row) const
{
    // The negative check matters because the row comes straight from an index path.
    if (!m_phrases || row < 0 || row >= static_cast<int>(m_phrases->size()))
        return nullptr;
    return (*m_phrases)[row].get();
}

int PhrasesVC::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return m_phrases ? static_cast<int>(m_phrases->size()) : 0;
}

platform::TableViewCell* PhrasesVC::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& indexPath)
{
    // When no layout has been read yet, the default identifier is used, which matches the heights
    // that `tableViewHeightForRowAtIndexPath` gives for the default.
    auto* cell = table.dequeueReusableCellWithIdentifier(m_themeCell.value_or(defaultLayout), indexPath);
    auto* phraseCell = dynamic_cast<PhraseCell*>(cell);
    auto* phrase = phraseAt(indexPath.row);
    // A cell of some other class, or a row beyond the list, goes back unfilled.
    if (!phraseCell || !phrase)
        return cell;
    // The closure stays in the cell, which can outlive this screen; through the weak pointer, a
    // tap after the screen is gone does nothing.
    platform::WeakPtr<PhrasesVC> screen(this);
    // The cell gets the shared phrase itself, not the row number, so a reused cell plays what it
    // shows.
    phraseCell->showPhrase((*m_phrases)[indexPath.row],
                           [screen](const Phrase& shown, platform::PlaybackSpeed speed) {
                               if (screen)
                                   screen->playPhraseSound(shown, speed);
                           });
    phraseCell->setBackgroundColor(m_cellBgColor);
    return cell;
}

double PhrasesVC::tableViewHeightForRowAtIndexPath(platform::TableView& table,
                                                   const platform::IndexPath& indexPath)
{
    // The alternative layout uses a fixed height, so only the default one is measured.
    if (m_themeCell != defaultLayout)
        return 250;
    auto* phrase = phraseAt(indexPath.row);
    // A template cell, used only to read the label fonts.
    auto* cell = dynamic_cast<PhraseCell*>(table.dequeueReusableCellWithIdentifier(defaultLayout));
    if (!phrase || !cell || !cell->chinese() || !cell->pronone())
        return table.rowHeight();
    double width = ScreenSize::width() - 40;
    // The Chinese text and the pronunciation are measured at the screen width less 40, plus 100
    // for the rest of the card; the English text does not count. For example, if the two measure
    // 20 and 30, the row is 150 high.
    return measuredTextHeight(phrase->chinese().value_or(""), cell->chinese()->font(), width) + 100 +
           measuredTextHeight(phrase->pronone().value_or(""), cell->pronone()->font(), width);
}

void PhrasesVC::playPhraseSound(const Phrase& phrase, platform::PlaybackSpeed speed)
{
    // The old player is handed over and the returned one replaces it, so only the latest player is
    // kept; for the same phrase it is the same player, turned to the new speed.
    m_sound = playPhrase(phrase, speed, std::move(m_sound));
}

} // namespace app
