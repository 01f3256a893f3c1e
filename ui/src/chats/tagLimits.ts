// The longest tag the tag input takes, in characters (the core refuses longer ones too).
export const longestTag = 42;
