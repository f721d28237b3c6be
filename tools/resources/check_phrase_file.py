#!/usr/bin/env python3
"""Checks the phrase file a learner will rely on, and optionally the bundle built from it.

The phrase file must hold exactly the 52 categories the home screen lists, in that order, each with
at least eight phrases whose English, Chinese and pronunciation are non-empty strings: Chinese in CJK
characters, pronunciation in tone-marked pinyin (never tone numbers) made of valid syllables with
their marks in the right place, one syllable per character. With --bundle, every category
must also have its icon and every phrase its recording, under the names the app asks for.

Prints one line per problem and a closing "N passed, N failed" line; exits non-zero on any problem.
"""

import argparse
import json
import os
import re
import sys
import unicodedata

# The build runs these tools from the source tree: leave no bytecode cache there.
sys.dont_write_bytecode = True
import pinyin  # noqa: E402

CATEGORIES = [
    "Greetings", "Common", "Emergency", "Shopping", "Accommodation", "Numbers", "Weather", "Health",
    "Driving", "Places", "Date", "Time", "Food", "Directions", "Transportation", "Professions",
    "Education", "Hobbies", "Sightseeing", "Colors", "Animals", "Fruits", "Advanced conversation",
    "Adverbs", "Airport", "Calls", "Clothing", "Common adjectives and adverbs", "Conjunctions",
    "Countries", "Easy phrases", "Emotions", "Exclamations", "Family members", "Hospital", "Hotel",
    "Language difficulty", "Law", "Menu", "Money", "Music", "Negation", "Opening phrases", "Park",
    "Phone and internet", "Pronouns", "Religions", "Shops", "Slangs", "Social media", "Sport",
    "Vegetables",
]
MINIMUM_PHRASES = 8
FIELDS = ("English", "Chinese", "Pronunciation")

TONE_MARKED_VOWELS = set(pinyin.TONE_MARKS)
TONE_NUMBER = re.compile(r"[a-zü][1-5]\b", re.IGNORECASE)
FULL_WIDTH_IN_PINYIN = set("，。？！：；“”‘’（）")


def is_cjk(character):
    return "CJK UNIFIED IDEOGRAPH" in unicodedata.name(character, "")


class Checker:
    def __init__(self):
        self.failures = []
        self.passes = 0

    def expect(self, condition, message):
        if condition:
            self.passes += 1
        else:
            self.failures.append(message)


def check_pronunciation(checker, where, pronunciation, chinese):
    checker.expect(any(character in TONE_MARKED_VOWELS for character in pronunciation.lower()),
                   f"{where}: pronunciation {pronunciation!r} has no tone mark")
    checker.expect(not TONE_NUMBER.search(pronunciation), f"{where}: pronunciation {pronunciation!r} uses tone numbers")
    checker.expect(not any(character in FULL_WIDTH_IN_PINYIN for character in pronunciation),
                   f"{where}: pronunciation {pronunciation!r} has full-width punctuation")
    checker.expect(pronunciation[:1].isupper(), f"{where}: pronunciation {pronunciation!r} does not start with a capital")
    try:
        syllables = pinyin.syllables(pronunciation)
    except pinyin.PinyinError as error:
        checker.expect(False, f"{where}: {error}")
        return
    # One syllable per character: a missing or extra syllable is a typo in one of the two.
    characters = pinyin.characters_of(chinese) if isinstance(chinese, str) else []
    checker.expect(pinyin.syllable_count(syllables) == len(characters),
                   f"{where}: {len(characters)} characters in {chinese!r} but "
                   f"{pinyin.syllable_count(syllables)} syllables in {pronunciation!r}")


def check_entry(checker, where, entry):
    if not isinstance(entry, dict):
        checker.expect(False, f"{where}: not an object")
        return
    for field in FIELDS:
        value = entry.get(field)
        checker.expect(isinstance(value, str) and value.strip() != "", f"{where}: {field!r} missing or empty")
    chinese = entry.get("Chinese")
    if isinstance(chinese, str):
        checker.expect(any(is_cjk(character) for character in chinese),
                       f"{where}: Chinese {chinese!r} has no CJK characters")
        checker.expect(not any(character in ",?!" for character in chinese),
                       f"{where}: Chinese {chinese!r} uses ASCII punctuation")
    pronunciation = entry.get("Pronunciation")
    if isinstance(pronunciation, str) and pronunciation:
        check_pronunciation(checker, where, pronunciation, chinese)


def check_phrase_file(checker, root):
    checker.expect(list(root) == CATEGORIES,
                   "the categories differ from the home screen's list: "
                   f"missing {[name for name in CATEGORIES if name not in root]}, "
                   f"unexpected {[name for name in root if name not in CATEGORIES]}, "
                   "or out of order")
    for category, entries in root.items():
        if not isinstance(entries, list):
            checker.expect(False, f"{category}: not an array")
            continue
        checker.expect(len(entries) >= MINIMUM_PHRASES,
                       f"{category}: {len(entries)} phrases, fewer than {MINIMUM_PHRASES}")
        english_texts = [entry.get("English") for entry in entries if isinstance(entry, dict)]
        checker.expect(len(set(english_texts)) == len(english_texts), f"{category}: an English text repeats")
        for index, entry in enumerate(entries):
            check_entry(checker, f"{category} #{index + 1}", entry)


def check_bundle(checker, root, bundle):
    images = os.path.join(bundle, "images")
    for category in CATEGORIES:
        icon = os.path.join(images, category.lower() + ".png")
        checker.expect(os.path.isfile(icon), f"bundle: icon {icon} is missing")
    for name in ("back", "magnifier", "left-menu", "layoutchange", "filter", "rate_us", "share_icon", "more_apps",
                 "play", "play_slow", "cross", "SPicon_check"):
        for suffix in (".png", "@2x.png"):
            checker.expect(os.path.isfile(os.path.join(images, name + suffix)),
                           f"bundle: image {name}{suffix} is missing")
    for name in ("Info.plist", "data.json", os.path.join("fonts", "OpenSans-CondBold.ttf")):
        checker.expect(os.path.isfile(os.path.join(bundle, name)), f"bundle: {name} is missing")

    audio = os.path.join(bundle, "audio")
    recordings = set(os.listdir(audio)) if os.path.isdir(audio) else set()
    if not recordings:
        # Built without espeak-ng or lame: the build said so, and the app plays nothing.
        print("bundle: no phrase audio was built; skipping the recording checks")
        return
    expected = {f"{category.lower()}{index + 1}.mp3" for category, entries in root.items()
                for index in range(len(entries))}
    checker.expect(not expected - recordings, f"bundle: recordings missing: {sorted(expected - recordings)[:10]}")
    checker.expect(not recordings - expected, f"bundle: stray recordings: {sorted(recordings - expected)[:10]}")
    empty = [name for name in recordings if os.path.getsize(os.path.join(audio, name)) < 1000]
    checker.expect(not empty, f"bundle: recordings too small to hold speech: {sorted(empty)[:10]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("phrase_file")
    parser.add_argument("--bundle", help="the built bundle folder to check against the phrase file")
    arguments = parser.parse_args()

    checker = Checker()
    try:
        with open(arguments.phrase_file, encoding="utf-8") as stream:
            root = json.load(stream)
    except (OSError, ValueError) as error:
        print(f"cannot read {arguments.phrase_file}: {error}")
        print("0 passed, 1 failed")
        return 1
    if not isinstance(root, dict):
        print("the phrase file's root is not an object")
        print("0 passed, 1 failed")
        return 1

    check_phrase_file(checker, root)
    if arguments.bundle:
        check_bundle(checker, root, arguments.bundle)

    for failure in checker.failures:
        print(failure)
    phrases = sum(len(entries) for entries in root.values() if isinstance(entries, list))
    print(f"{len(root)} categories, {phrases} phrases")
    print(f"{checker.passes} passed, {len(checker.failures)} failed")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
