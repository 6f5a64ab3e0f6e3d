public enum TagID
{
  GetStatus                                        = 0xD001,
  Status                                           = 0xE001,

  Event                                            = 0xF005,

  Mode                                             = 0x1002,
  Flags                                            = 0x7003,
}

public enum ModeEnums
{
  Off                                              = 0,
  On                                               = 1,
  Auto                                             = 2,
}

public enum FlagsBits
{
  Ready                                            = 0,
  Error                                            = 3,
  Busy                                             = 9,
}

public enum FlagsMasks
{
  Ready                                            = 0x001,
  Error                                            = 0x008,
  Busy                                             = 0x200,
}
