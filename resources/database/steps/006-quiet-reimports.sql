/* A re-import, or two imports of the same logger at once, writes only what changed: the
   procedures leave unchanged object and result rows alone, so that they never collide with a
   user renaming or marking the same rows on a shared server. This step brings the procedures. */
COMMIT;
