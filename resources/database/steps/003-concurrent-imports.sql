/* Two imports of the same logger may now run at once against a shared server: P_UPDATEOBIEKT_TEMP
   and P_WYNIKI_UI take the unique keys of OBIEKTY (IDDEV, IDO_INDEV) and WYNIKI (IDOB, DATACZAS)
   as "already stored". The keys exist since the first version; this step brings the procedures. */
COMMIT;
