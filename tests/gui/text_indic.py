"""Indic texts: with a Hindi, a Bengali or a Tamil locale, Devanagari, Bengali
or Tamil typed into a one-line text is drawn with its conjuncts and is
there after reopening."""

from driver import Session
from text_common import type_in_locale_and_reopen

s = Session("text_indic")

# With a Hindi locale: Devanagari typed into a one-line text opens in a font
# with its letters and is drawn with its conjuncts, and OM; it is there
# after reopening.
type_in_locale_and_reopen(s, "hi_IN.UTF-8", "Devanagari", "devanagari", "ॐ नमस्ते क्षत्रिय 12")

# With Bengali and Tamil locales, the same: their letters, held in the
# layout Devanagari's is, are drawn with their conjuncts and come back.
type_in_locale_and_reopen(s, "bn_IN.UTF-8", "Bengali", "bengali", "বাংলা ক্ষমা 12")
type_in_locale_and_reopen(s, "ta_IN.UTF-8", "Tamil", "tamil", "தமிழ் க்ஷேத்ரம் 12")

s.finish()
