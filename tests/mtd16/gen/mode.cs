namespace App
{
  public static class Tags
  {
    public enum TagID
    {
        ModeId                                         = 0x1002,
    }

    public enum ModeEnums
    {
        OffId                                          = 0,
        OnId                                           = 1,
    }
  }
}
