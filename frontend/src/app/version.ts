// The web application's own version: the same text as the program's and the embedded version.json.
export const APP_VERSION = '0.1.90';
