"""Reads the tone-marked pinyin of the phrase file: splits it into syllables and writes it in the
tone-numbered form that espeak-ng's Mandarin pinyin voice speaks.

Used by the audio generator (what to speak) and by the phrase-file check (is the pinyin well formed,
does it have one syllable per character). Pure functions, no state.
"""

import re
import unicodedata

# Every syllable of standard Mandarin, without tones ("ü" written as such).
SYLLABLES = frozenset("""
a ai an ang ao
ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chua chuai
chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo
da dai dan dang dao de dei den deng di dia dian diao die ding diu dong dou du duan dui dun duo
e ei en eng er
fa fan fang fei fen feng fo fou fu
ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo
ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo
ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun
ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo
la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo lü lüe
ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu
na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nou nu nuan nuo nü nüe
o ou
pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu
qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun
ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo
sa sai san sang sao se sen seng sha shai shan shang shao she shei shen sheng shi shou shu shua shuai
shuan shuang shui shun shuo si song sou su suan sui sun suo
ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo
wa wai wan wang wei wen weng wo wu
xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun
ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun
za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu
zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split())

LONGEST_SYLLABLE = max(len(syllable) for syllable in SYLLABLES)

# Tone-marked vowel -> (plain vowel, tone).
TONE_MARKS = {}
for plain, marked in {"a": "āáǎà", "e": "ēéěè", "i": "īíǐì", "o": "ōóǒò", "u": "ūúǔù", "ü": "ǖǘǚǜ"}.items():
    for tone, character in enumerate(marked, start=1):
        TONE_MARKS[character] = (plain, tone)

VOWELS = set("aeiouü")
NEUTRAL_TONE = 5
DIGIT_CHARACTERS = set("〇零一二三四五六七八九")
WORD_PUNCTUATION = ".,?!;:\"()"


class PinyinError(ValueError):
    pass


class Syllable:
    """One syllable: its letters without tone marks, its tone (5 for neutral) and an erhua "r"."""

    def __init__(self, letters, tone, erhua=False):
        self.letters = letters
        self.tone = tone
        self.erhua = erhua
        # Whether a pause (punctuation) or the start of the phrase comes right before it.
        self.boundary_before = False

    def numbered(self):
        letters = self.letters.replace("ü", "v")
        return f"{letters}{'r' if self.erhua else ''}{self.tone}"


def expected_mark_position(letters):
    """Where the tone mark goes: on a or e, on the o of "ou", otherwise on the last vowel."""
    for vowel in ("a", "e"):
        if vowel in letters:
            return letters.index(vowel)
    if "ou" in letters:
        return letters.index("ou")
    positions = [index for index, character in enumerate(letters) if character in VOWELS]
    return positions[-1] if positions else -1


def strip_tones(piece):
    """Returns the letters without marks and, for each mark, (position, tone)."""
    letters = []
    marks = []
    for character in unicodedata.normalize("NFC", piece.lower()):
        if character in TONE_MARKS:
            plain, tone = TONE_MARKS[character]
            marks.append((len(letters), tone))
            letters.append(plain)
        else:
            letters.append(character)
    return "".join(letters), marks


def make_syllable(letters, marks, start, end, erhua):
    inside = [(position - start, tone) for position, tone in marks if start <= position < end]
    if len(inside) > 1:
        return None
    base = letters[start:end - (1 if erhua else 0)]
    if not inside:
        return Syllable(base, NEUTRAL_TONE, erhua)
    position, tone = inside[0]
    if position != expected_mark_position(base):
        return None
    return Syllable(base, tone, erhua)


def split_piece(piece):
    """Splits one run of letters (no spaces or apostrophes) into syllables, fewest first.

    A syllable starting with a, o or e never follows another inside a run: pinyin writes an
    apostrophe there, so without one the split must be elsewhere ("Jiānádà" is jia-na-da)."""
    letters, marks = strip_tones(piece)
    if not all("a" <= character <= "z" or character == "ü" for character in letters):
        raise PinyinError(f"{piece!r} holds characters that are not pinyin letters")
    count = len(letters)
    # best[i] = the syllables of letters[:i] in the fewest pieces, or None.
    best = [None] * (count + 1)
    best[0] = []
    for start in range(count):
        if best[start] is None:
            continue
        for end in range(start + 1, min(count, start + LONGEST_SYLLABLE + 1) + 1):
            candidate = letters[start:end]
            erhua = end == count and candidate.endswith("r") and candidate != "er" and candidate[:-1] in SYLLABLES
            if candidate not in SYLLABLES and not erhua:
                continue
            if start > 0 and candidate[0] in "aoe":
                continue
            syllable = make_syllable(letters, marks, start, end, erhua and candidate not in SYLLABLES)
            if syllable is None:
                continue
            if best[end] is None or len(best[start]) + 1 < len(best[end]):
                best[end] = best[start] + [syllable]
    if best[count] is None:
        raise PinyinError(f"{piece!r} is not a sequence of pinyin syllables with well-placed tone marks")
    return best[count]


def words(pronunciation):
    """Yields (syllables, trailing punctuation) for each written word of a pronunciation."""
    for token in pronunciation.replace("…", "...").split():
        core = token.strip(WORD_PUNCTUATION)
        if not core:
            continue
        trailing = token[len(token.rstrip(WORD_PUNCTUATION)):]
        syllables = []
        for piece in re.split(r"['\-]", core):
            if piece:
                syllables.extend(split_piece(piece))
        yield syllables, trailing


def syllables(pronunciation):
    return [syllable for word, _ in words(pronunciation) for syllable in word]


def characters_of(chinese):
    """The characters of a Chinese text that each take one syllable (Han characters and 〇)."""
    return [character for character in chinese
            if character == "〇" or "CJK UNIFIED IDEOGRAPH" in unicodedata.name(character, "")]


def syllable_count(pronounced):
    """Syllables as written in characters: an erhua syllable is written with its own 儿."""
    return sum(2 if syllable.erhua else 1 for syllable in pronounced)


def apply_spoken_sandhi(spoken, characters):
    """Tone changes of 不 and 一 that are said but not written (third-tone sandhi is left to the voice).

    不 written in the fourth tone is said in the second before a fourth tone. 一 is said in the second tone before a
    fourth tone and in the fourth before the others, except where it stands as a number: after
    "dì" (an ordinal), before "hào" (a date), among digits read one by one, or last in its phrase.
    `characters` holds the character of each syllable, so that only 不 and 一 change."""
    for index, syllable in enumerate(spoken):
        following = spoken[index + 1] if index + 1 < len(spoken) else None
        if following is None or following.boundary_before:
            continue
        if characters[index] == "不" and syllable.tone == 4 and following.tone == 4:
            syllable.tone = 2
        if characters[index] == "一" and syllable.tone == 1:
            after_ordinal = index > 0 and not syllable.boundary_before and characters[index - 1] == "第"
            if after_ordinal or characters[index + 1] == "号" or characters[index + 1] in DIGIT_CHARACTERS:
                continue
            syllable.tone = 2 if following.tone == 4 else 4


def syllable_characters(spoken, chinese):
    """Pairs each syllable with its character, or returns None when they don't line up."""
    characters = characters_of(chinese)
    if syllable_count(spoken) != len(characters):
        return None
    paired = []
    position = 0
    for syllable in spoken:
        paired.append(characters[position])
        position += 2 if syllable.erhua else 1
    return paired


def spoken_form(pronunciation, chinese):
    """The pronunciation in tone-numbered pinyin, one syllable per word, punctuation kept for pauses.
    The tone changes of 不 and 一 are applied where the syllables line up with the characters."""
    spoken = []
    punctuation_after = {}
    boundary = True
    for word, trailing in words(pronunciation):
        for syllable in word:
            syllable.boundary_before = boundary
            boundary = False
            spoken.append(syllable)
        if trailing:
            punctuation_after[len(spoken) - 1] = trailing.replace("...", ".")[-1]
            boundary = True
    characters = syllable_characters(spoken, chinese)
    if characters is not None:
        apply_spoken_sandhi(spoken, characters)
    parts = []
    for index, syllable in enumerate(spoken):
        parts.append(syllable.numbered() + punctuation_after.get(index, ""))
    return " ".join(parts)
