#ifndef MTD16_TAGS_H  /* Automagically generated -- do not edit */
#define MTD16_TAGS_H

#define MTD16DT_Binary           0
#define MTD16DT_Integer          1
#define MTD16DT_Bool             2
#define MTD16DT_String           3
#define MTD16DT_Date             4
#define MTD16DT_Time             5
#define MTD16DT_DateTime         6
#define MTD16DT_BitArray         7
#define MTD16DT_NetworkAddress   9

#define MTD16DT_List             12
#define MTD16DT_Request          13
#define MTD16DT_Answer           14
#define MTD16DT_Message          15

#define MTD16DT_ExtPoint         0x80
#define MTD16DT_ExtRect          0x81
#define MTD16DT_ExtSize          0x82

#define MSG_GetStatus                                 0xD001  /* Request  */
#define MSG_Status                                    0xE001  /* Answer   */

#define MSG_Event                                     0xF005  /* Message  */

#define TAG_Mode                                      0x1002  /* Integer  */
#define TAG_Flags                                     0x7003  /* BitArray */

#define ENU_Mode_Off                                  0
#define ENU_Mode_On                                   1
#define ENU_Mode_Auto                                 2
#define CNT_Mode                                       3

#define BIT_Flags_Ready                               0
#define BIT_Flags_Error                               3
#define BIT_Flags_Busy                                9
#define MSK_Flags_Ready                               0x001
#define MSK_Flags_Error                               0x008
#define MSK_Flags_Busy                                0x200

#endif
