// The page-icon emoji set: eight categories in tab order, each emoji with English keywords.
export interface EmojiEntry {
  emoji: string;
  keywords: string[];
}

export interface EmojiCategory {
  id: 'smileys' | 'people' | 'animals' | 'food' | 'activities' | 'travel' | 'objects' | 'symbols';
  icon: string;
  emojis: EmojiEntry[];
}

/** "emoji word word|emoji word ..." keeps the table readable. */
function parse(table: string): EmojiEntry[] {
  return table
    .split('|')
    .map((s) => s.trim())
    .filter(Boolean)
    .map((s) => {
      const [emoji, ...keywords] = s.split(/\s+/);
      return { emoji, keywords };
    });
}

export const EMOJI_CATEGORIES: readonly EmojiCategory[] = [
  {
    id: 'smileys',
    icon: '😀',
    emojis: parse(
      `😀 grinning happy smile|😃 smiley happy joy|😄 smile happy laugh|😁 grin beaming teeth|😆 laughing satisfied haha|😅 sweat relief nervous|🤣 rofl rolling laughing|😂 joy tears laughing|🙂 slight smile okay|😊 blush happy pleased|😇 innocent angel halo|🥰 love hearts adore|😍 heart eyes love|🤩 star struck excited|😘 kiss blow love|😜 wink tongue silly|🤔 thinking hmm idea|🤗 hug hugging warm|🤫 shush quiet secret|🤭 giggle oops hand|😐 neutral meh blank|😑 expressionless flat|😶 speechless silent mute|😏 smirk sly|😒 unamused bored|🙄 eye roll annoyed|😬 grimace awkward|😮 surprised open mouth|😲 astonished shocked|😴 sleeping tired zzz|🤯 mind blown exploding|😎 cool sunglasses|🥳 party celebrate birthday|😤 triumph huff proud|😭 crying sob sad|😱 scream fear shocked|🥺 pleading puppy eyes|😷 mask sick medical|🤒 fever ill thermometer|💀 skull dead death|👻 ghost boo halloween|🤖 robot bot machine|👽 alien extraterrestrial ufo`,
    ),
  },
  {
    id: 'people',
    icon: '👋',
    emojis: parse(
      `👋 wave hello goodbye|🤚 raised back hand stop|✋ hand high five stop|🖖 vulcan salute spock|👌 ok perfect fine|✌️ victory peace two|🤞 fingers crossed luck hope|👍 thumbs up like yes approve|👎 thumbs down dislike no|👏 clap applause bravo|🙌 raised hands hooray celebrate|🤝 handshake deal agreement|🙏 pray please thanks|💪 muscle strong flex|🦾 mechanical arm prosthetic|🧠 brain smart mind think|👀 eyes look see watch|👁️ eye see vision|👄 mouth lips speak|💬 speech bubble chat comment|💭 thought bubble think|🗣️ speaking head talk voice|👤 person user silhouette|👥 people users team group|🧑‍💻 developer coder programmer technologist|🧑‍🎨 artist painter designer|🧑‍🔬 scientist research lab|🧑‍🏫 teacher education school|🧑‍🚀 astronaut space|🧑‍⚕️ health worker doctor nurse`,
    ),
  },
  {
    id: 'animals',
    icon: '🐾',
    emojis: parse(
      `🐶 dog puppy pet|🐱 cat kitten pet|🐭 mouse rodent|🐹 hamster pet|🐰 rabbit bunny|🦊 fox|🐻 bear|🐼 panda bear|🐨 koala|🦁 lion king|🐮 cow|🐷 pig|🐸 frog|🐵 monkey|🦄 unicorn magic|🐝 bee honey busy|🦋 butterfly|🐛 bug caterpillar|🐠 fish tropical|🐳 whale ocean|🦈 shark|🐦 bird|🦅 eagle|🦉 owl wise night|🐺 wolf|🐍 snake python|🐢 turtle slow|🐾 paw prints animal|🌸 cherry blossom flower spring|🌹 rose flower|🌻 sunflower flower|🌺 hibiscus flower|🌿 herb leaf plant|🍀 clover luck four leaf|🌲 evergreen tree forest|🌴 palm tree beach|🌵 cactus desert|🍁 maple leaf autumn fall`,
    ),
  },
  {
    id: 'food',
    icon: '🍕',
    emojis: parse(
      `🍎 apple fruit red|🍊 orange tangerine fruit|🍋 lemon fruit sour|🍇 grapes fruit|🍓 strawberry fruit|🍑 peach fruit|🍒 cherries fruit|🥑 avocado|🍕 pizza food|🍔 burger hamburger food|🌮 taco food|🍣 sushi food|🍜 noodles ramen soup|🍩 doughnut donut sweet|🍪 cookie biscuit|🎂 birthday cake party|🍰 cake shortcake dessert|🍫 chocolate sweet|☕ coffee hot drink tea|🍵 tea green drink|🧃 juice box drink|🍷 wine glass drink|🍺 beer drink|🥤 soda cup drink`,
    ),
  },
  {
    id: 'activities',
    icon: '⚽',
    emojis: parse(
      `⚽ soccer football ball sport|🏀 basketball ball sport|🏈 american football sport|⚾ baseball ball sport|🎾 tennis ball sport|🏐 volleyball ball sport|🎱 billiards pool eight ball|🏓 ping pong table tennis|🎯 target goal bullseye dart|🏆 trophy winner award|🥇 gold medal first|🥈 silver medal second|🥉 bronze medal third|🎮 video game controller|🕹️ joystick arcade game|🎲 dice game chance|🧩 puzzle piece jigsaw|🎭 theatre drama masks|🎨 art palette paint design|🎬 clapper film movie|🎤 microphone sing karaoke|🎧 headphones music listen|🎵 music note|🎶 music notes song|🎹 piano keyboard music|🎸 guitar music rock|🎻 violin music|🎺 trumpet music`,
    ),
  },
  {
    id: 'travel',
    icon: '✈️',
    emojis: parse(
      `🏠 house home|🏡 house garden home|🏢 office building work|🏥 hospital health|🏫 school education|🏛️ classical building museum|⛪ church|🕌 mosque|🏰 castle|🗼 tower tokyo|🗽 statue liberty|⛰️ mountain|🏔️ snow mountain|🌋 volcano|🏖️ beach umbrella holiday|🏕️ camping tent|🌍 globe earth europe africa world|🌎 globe earth americas world|🌏 globe earth asia world|🗺️ map world travel|✈️ airplane plane flight travel|🚀 rocket launch space|🛸 ufo flying saucer|🚗 car automobile|🚌 bus|🚂 train locomotive|🚢 ship boat|⛵ sailboat boat`,
    ),
  },
  {
    id: 'objects',
    icon: '💡',
    emojis: parse(
      `📄 page document file paper|📝 memo note write|📋 clipboard list|📖 book open read|📚 books library study|📓 notebook|📒 ledger notebook|📕 red book closed|📗 green book|📘 blue book|📙 orange book|🗒️ notepad spiral notes|📰 newspaper news|🏷️ label tag|📌 pushpin pin|📎 paperclip attachment|🔗 link chain url|✏️ pencil edit write|🖊️ pen write|✒️ nib pen ink|📊 bar chart stats|📈 chart increasing growth|📉 chart decreasing decline|🗃️ card file box archive|🗂️ dividers index|📁 folder directory|📂 open folder directory|🗄️ cabinet filing|📦 package box shipping|📮 postbox mail|💡 bulb idea light|🔦 flashlight torch|🔧 wrench tool fix|🔨 hammer tool build|⚙️ gear settings cog|🔩 nut bolt hardware|🧲 magnet|🔬 microscope science|🔭 telescope astronomy|💻 laptop computer|🖥️ desktop computer monitor|⌨️ keyboard typing|🖨️ printer print|📱 phone mobile|📷 camera photo|🎥 movie camera video|📡 satellite antenna signal|🔑 key password|🔒 lock locked secure|🔓 unlock unlocked open|💰 money bag|💳 credit card payment|💎 gem diamond|🧰 toolbox tools|🛡️ shield security protect`,
    ),
  },
  {
    id: 'symbols',
    icon: '⭐',
    emojis: parse(
      `⭐ star favorite bookmark|🌟 glowing star shine|✨ sparkles magic new|💫 dizzy star|⚡ lightning zap fast|🔥 fire hot lit|💥 boom collision|❤️ red heart love|🧡 orange heart|💛 yellow heart|💚 green heart|💙 blue heart|💜 purple heart|🖤 black heart|🤍 white heart|💯 hundred perfect score|✅ check done complete yes|❌ cross no wrong cancel|❓ question help|❗ exclamation important|⚠️ warning caution alert|🚫 prohibited forbidden no|♻️ recycle|🔴 red circle|🟠 orange circle|🟡 yellow circle|🟢 green circle|🔵 blue circle|🟣 purple circle|⚪ white circle|⚫ black circle|🔶 orange diamond|🔷 blue diamond|▶️ play start|⏸️ pause|⏹️ stop|🔀 shuffle random|🔁 repeat loop|🏁 chequered flag finish|🚩 red flag|🏳️ white flag|🎌 crossed flags|💼 briefcase work business|🎒 backpack school|🏅 medal sports|🎗️ ribbon reminder|🎁 gift present|🎀 bow ribbon|🎉 party popper celebrate tada|🎊 confetti celebrate|🪄 magic wand|🧿 nazar amulet|♾️ infinity forever|🔮 crystal ball fortune`,
    ),
  },
];

/** Table order, every category. */
export const ALL_EMOJIS: readonly EmojiEntry[] = EMOJI_CATEGORIES.flatMap((c) => c.emojis);

/** Emojis whose character or one of whose keywords contains the text. */
export function searchEmojis(text: string): EmojiEntry[] {
  const needle = text.trim().toLowerCase();
  if (needle === '') return [];
  return ALL_EMOJIS.filter((e) => e.emoji.includes(needle) || e.keywords.some((k) => k.includes(needle)));
}
