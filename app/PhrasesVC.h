#pragma once

#include "app/BannerHostVC.h"
#include "app/Phrase.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextWarmUp.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The phrases of one category as a table, each with its English and Chinese text, its pronunciation
// and buttons to play its recording at normal or half speed. A bar button switches between two cell
// layouts, remembered under "themeCell". Pushed by the home screen, which sets the phrases first.
// Main thread only.
class PhrasesVC : public BannerHostVC,
                  public platform::TableViewDataSource,
                  public platform::TableViewDelegate {
public:
    static constexpr const char* defaultLayout = "PhraseCell";
    static constexpr const char* alternativeLayout = "PhraseCell3";

    std::string_view className() const override { return "PhrasesVC"; }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Switches the layout.
    void rightBtnPressed();

    platform::TableView* phraresTable() const { return m_phraresTable.get(); }
    const std::optional<PhraseList>& phrases() const { return m_phrases; }
    void setPhrases(std::optional<PhraseList> phrases) { m_phrases = std::move(phrases); }
    const std::optional<std::string>& themeCell() const { return m_themeCell; }
    platform::AudioPlayer* sound() const { return m_sound.get(); }
    const platform::Color& cellBgColor() const { return m_cellBgColor; }

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    platform::TableViewCell* tableViewCellForRowAtIndexPath(platform::TableView&,
                                                            const platform::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    void playPhraseSound(const Phrase&, platform::PlaybackSpeed);

    static platform::Color alternativeBackgroundColor();
    // The phrases' distinct characters in the fonts of the labels of a row of the layout in use, laid
    // out and drawn as the screen loads.
    std::vector<platform::TextWarmUp::Sample> rowTextSamples();

private:
    void applyLayoutColor(const platform::Color&);
    const Phrase* phraseAt(int row) const;

    platform::WeakPtr<platform::TableView> m_phraresTable;
    std::optional<PhraseList> m_phrases;
    std::optional<std::string> m_themeCell;
    std::unique_ptr<platform::AudioPlayer> m_sound;
    platform::Color m_cellBgColor{platform::Color::whiteColor()};
};

// Plays a phrase's recording: its sound name lower-cased, type "mp3", started at once. The screens keep
// the player this answers while it plays, and hand it back at the next tap to be reused for the same
// phrase.
std::unique_ptr<platform::AudioPlayer> playPhrase(const Phrase&, platform::PlaybackSpeed,
                                                  std::unique_ptr<platform::AudioPlayer> previous = nullptr);

} // namespace app
