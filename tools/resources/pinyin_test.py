#!/usr/bin/env python3
"""Tests of pinyin.py: syllable splitting, the checks that catch mistyped pinyin, and the spoken tone
changes of 不 and 一 that the phrase recordings are made with."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The build runs these tools from the source tree: leave no bytecode cache there.
sys.dont_write_bytecode = True

import pinyin  # noqa: E402


class SplittingTest(unittest.TestCase):
    def test_words_split_into_numbered_syllables(self):
        cases = [
            ("Nǐ hǎo!", "你好！", "ni3 hao3!"),
            # Without an apostrophe no syllable may start with a vowel, so this is jia-na-da.
            ("Jiānádà", "加拿大", "jia1 na2 da4"),
            ("Wǎn'ān!", "晚安！", "wan3 an1!"),
            ("Nǚ'ér", "女儿", "nv3 er2"),
            ("Xièxie.", "谢谢。", "xie4 xie5."),
            # Erhua: one syllable written with two characters.
            ("Zhèr yǒu rén ma?", "这儿有人吗？", "zher4 you3 ren2 ma5?"),
            ("Wǒ de yìsi shì...", "我的意思是……", "wo3 de5 yi4 si5 shi4."),
        ]
        for pronunciation, chinese, expected in cases:
            with self.subTest(pronunciation=pronunciation):
                self.assertEqual(pinyin.spoken_form(pronunciation, chinese), expected)

    def test_mistyped_pinyin_is_rejected(self):
        cases = [
            "gùo",       # mark on the wrong vowel (guò)
            "Xīan",      # neither xian nor xi'an as written
            "shi4",      # tone number
            "Nǐ hǎox",   # not a syllable
            "Zhōngguōó", # two marks where one syllable fits
        ]
        for pronunciation in cases:
            with self.subTest(pronunciation=pronunciation):
                with self.assertRaises(pinyin.PinyinError):
                    pinyin.syllables(pronunciation)

    def test_syllable_count_counts_erhua_as_two_characters(self):
        syllables = pinyin.syllables("Gēmenr, zài nàr.")
        self.assertEqual(pinyin.syllable_count(syllables), len(pinyin.characters_of("哥们儿，在那儿。")))


class SpokenToneChangeTest(unittest.TestCase):
    def test_bu_and_yi_change_only_where_spoken_so(self):
        cases = [
            ("不是。", "Bù shì.", "bu2 shi4."),
            ("不吃。", "Bù chī.", "bu4 chi1."),
            # A neutral 不 inside a verb stays neutral.
            ("做不到。", "Zuò bu dào.", "zuo4 bu5 dao4."),
            # A pause ends the phrase: no change across it.
            ("不，是。", "Bù, shì.", "bu4, shi4."),
            ("一下。", "Yīxià.", "yi2 xia4."),
            ("一起。", "Yīqǐ.", "yi4 qi3."),
            ("一点。", "Yīdiǎn.", "yi4 dian3."),
            # 一 as a number keeps its own tone.
            ("第一次。", "Dì yī cì.", "di4 yi1 ci4."),
            ("十月一号。", "Shí yuè yī hào.", "shi2 yue4 yi1 hao4."),
            ("一九九〇年。", "Yī jiǔ jiǔ líng nián.", "yi1 jiu3 jiu3 ling2 nian2."),
            ("星期一。", "Xīngqīyī.", "xing1 qi1 yi1."),
            # Other characters read "yi" never change.
            ("医生。", "Yīshēng.", "yi1 sheng1."),
            ("衣服。", "Yīfu.", "yi1 fu5."),
        ]
        for chinese, pronunciation, expected in cases:
            with self.subTest(chinese=chinese):
                self.assertEqual(pinyin.spoken_form(pronunciation, chinese), expected)

    def test_no_change_when_characters_and_syllables_do_not_line_up(self):
        # Better the written tones than a change applied to the wrong syllable.
        self.assertEqual(pinyin.spoken_form("Bù shì.", "不是的。"), "bu4 shi4.")


if __name__ == "__main__":
    unittest.main()
